#pragma once

#include <QString>

#include <functional>

namespace sentrel {
class m;
}

namespace sentrel::cli {

// --import FILE [--dry-run]: one line per entry of the file on stdout ("ADD
// <url>", "SKIP <url>: <reason>", "BAD <line>: <reason>"), then "<n> added, <m>
// skipped"; what the file holds that is not imported on stderr, named once.
// The sites are added in one transaction, all or none; --dry-run adds none.
// Answers the exit code: 0 when the file was read (skips or not), 1 when it
// could not be read or the sites could not be added (nothing added).
int runImport(m &store, const QString &fileName, bool dryRun);

// --export FILE: every site as CSV or JSON by the file's extension, written
// whole or not at all; "-" writes CSV to stdout. Answers 0, or 1 when the
// file could not be written.
int runExport(m &store, const QString &fileName);

} // namespace sentrel::cli
