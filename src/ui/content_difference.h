#pragma once

#include <QString>
#include <QStringList>

namespace sentrel {

// How the page a check last fetched differs from a site's reference text, line
// by line: "  " before a line both hold, "- " before a line only the reference
// holds, "+ " before a line only the page holds. Lines are compared without
// their line ends ("\n" or "\r\n"), so two texts that differ only there come
// out with no marked line.
QStringList lineDifference(const QString &reference, const QString &fetched);

} // namespace sentrel
