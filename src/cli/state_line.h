#pragma once

#include "base/site_state.h"

#include <QString>

namespace sentrel::cli {

// A site's state as the command line says it, on one line: "UP 1 <url>", or
// "<WORD> <idSite> <url> <reason>" where the check gave one (a failed check
// gives its failure text, else "content differs").
QString stateLine(qint16 idSite, const QString &url, SiteCondition condition, const QString &failure);

// One line of output: a reason from a server may hold line breaks.
QString oneLine(QString text);

} // namespace sentrel::cli
