#pragma once

#include "base/site_state.h"

#include <QString>

#include <optional>

namespace sentrel::cli {

// A site's state as the command line says it, on one line: "UP 1 <url>",
// "RECOVERING 1 <url>", "SLOW 1 <url> <ms> ms" (responseMs: the answer's
// time), or "<WORD> <idSite> <url> <reason>" where the check gave one (a
// failed check gives its failure text, else "content differs"; an
// inconclusive one, UNKNOWN, its failure text).
QString stateLine(qint16 idSite, const QString &url, SiteCondition condition,
    const QString &failure, std::optional<qint64> responseMs = std::nullopt);

// One line of output: a reason from a server may hold line breaks.
QString oneLine(QString text);

} // namespace sentrel::cli
