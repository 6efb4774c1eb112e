/*
 * Splits two texts into lines, runs dtl's diff over them and turns its edit script into marked
 * lines. With reference "a\r\nb" and page "a\nc", "a" is common, "b" is marked "- " and "c" is
 * marked "+ ".
 */
#include "ui/content_difference.h"

#include <dtl/dtl.hpp>

#include <vector>

namespace sentrel {

namespace {

std::vector<QString> linesOf(const QString &text)
{
    // An empty text gives one empty line, not an empty list.
    std::vector<QString> lines;
    for (QStringView line : QStringView(text).split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        lines.push_back(line.toString());
    }
    return lines;
}

} // namespace

QStringList lineDifference(const QString &reference, const QString &fetched)
{
    dtl::Diff<QString> diff(linesOf(reference), linesOf(fetched));
    // compose() computes the edit script; getSes() has nothing to give before it.
    diff.compose();
    QStringList result;
    for (const auto &[line, info] : diff.getSes().getSequence()) {
        const QString mark = info.type == dtl::SES_DELETE ? QStringLiteral("- ")
            : info.type == dtl::SES_ADD                   ? QStringLiteral("+ ")
                                                          : QStringLiteral("  ");
        result.append(mark + line);
    }
    return result;
}

} // namespace sentrel
