#pragma once

#include "base/page_comparison.h"

#include <QList>
#include <QString>

#include <vector>

namespace sentrel {

// One line of the view of how the page a check last fetched differs from a
// site's reference text.
struct DifferenceLine
{
    enum class Mark {
        Same, // "  " both hold it
        OnlyReference, // "- " only the reference holds it
        OnlyPage, // "+ " only the page holds it
        NotCounted, // "~ " the two differ here only where the compare does not look
    };
    Mark mark = Mark::Same;
    QString text;
    QList<TextSpan> ignored; // the parts of text the compare does not look at
};

QString markText(DifferenceLine::Mark mark);

// The lines as the site's compare sees them. Exact and ignore compare line
// by line what counts of each (a line the compare leaves out wholly pairs
// with any other such line); lines are compared without their line ends
// ("\n" or "\r\n"), so two texts that differ only there come out with no
// marked line. Contains and status look at the page alone: its lines come out
// as they are, with what the compare does not look at marked as ignored.
std::vector<DifferenceLine> differenceLines(
    const PageComparison &comparison, const QString &reference, const QString &fetched);

} // namespace sentrel
