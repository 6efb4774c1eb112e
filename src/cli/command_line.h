#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

namespace sentrel::cli {

// What the command line asks for.
struct CommandLine
{
    enum class Action {
        Window,
        Help,
        Version,
        CheckNow,
        SendTestMail,
        Import,
        Export,
        Serve,
        ExportTargets,
        Evidence,
        Report,
        Invalid
    };
    // How --check-now prints its results: a line per site, or the one line of
    // the monitoring-plugin convention (--format nagios).
    enum class Format { Lines, Nagios };

    Action action = Action::Window;
    QString dataDirectory; // --data-dir; empty for the usual program directory
    bool startMonitoring = false; // --start: the window starts monitoring at once
    bool minimized = false; // --minimized: the window starts hidden in the tray
    QString mailAddress; // --send-test-mail
    QString fileName; // --import, --export ("-": standard output)
    bool dryRun = false; // --dry-run: an import that adds nothing
    Format format = Format::Lines; // --format
    QString targetsFile; // --export-targets: a path, or "-" for standard output
    qint16 evidenceSite = 0; // --evidence IDSITE
    int evidenceShown = 0; // --show N: the Nth row of the list, newest first; 0 for the list
    QDate reportFrom; // --report FROM TO: local dates, both counted
    QDate reportTo;
    QString reportFormat = QStringLiteral("html"); // --format html|csv
    QString reportOutput; // --output FILE; empty for standard output
    QString error; // why the line is Invalid
    QString helpText;
};

// Exit codes of the commands that open no window.
inline constexpr int exitSuccess = 0;
inline constexpr int exitFailure = 1; // a site is down, the test mail failed
inline constexpr int exitCannotRun = 2; // a wrong command line, no data, another copy running

// The application's names and version, which also place its per-user files.
void setApplicationNames();
QString versionText(); // "Sentrel 0.1.0"

// Whether the arguments (argv as main has it) open the window: true unless
// they ask for a command that needs none, for help or the version, or hold an
// option of this program's it does not know (reported without a display).
// Qt's own window options (-platform ...) are left to the window.
bool opensWindow(int argc, char *argv[]);

// Reads the arguments as QCoreApplication::arguments() holds them.
CommandLine parseCommandLine(const QStringList &arguments);

} // namespace sentrel::cli
