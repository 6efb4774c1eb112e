#pragma once

#include "cli/command_output.h"

#include <QByteArray>

namespace sentrel {
class m;
struct Evidence;
} // namespace sentrel

namespace sentrel::cli {

// --evidence IDSITE: what the site's failed checks kept, newest first, a line
// each: "<dateStamp> <kind> <httpStatus> <reason> <bodyBytes>" (the time in
// local time with its offset from UTC, "-" for no status). With --show N the
// Nth of those rows whole: its status line and headers, a blank line, the
// body. Exit 1 for a site or a row that is not there.
CommandOutput evidenceCommand(m &store, qint16 idSite, int shown);

// One line of the list, without its line end.
QByteArray evidenceLine(const Evidence &evidence);

} // namespace sentrel::cli
