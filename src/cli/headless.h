#pragma once

namespace sentrel::cli {

// Runs the command line without a window (help, version, --check-now,
// --send-test-mail, --serve, --export-targets, or an error) on a
// QCoreApplication: no display and no window toolkit needed. Answers the
// process exit code.
int runHeadless(int argc, char *argv[]);

} // namespace sentrel::cli
