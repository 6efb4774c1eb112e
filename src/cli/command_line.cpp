#include "cli/command_line.h"

#include "cli/site_export.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstring>

namespace sentrel::cli {

void setApplicationNames()
{
    QCoreApplication::setApplicationName(QStringLiteral("Sentrel"));
    QCoreApplication::setOrganizationName(QStringLiteral("Sentrel"));
    QCoreApplication::setApplicationVersion(QStringLiteral(SENTREL_VERSION));
}

QString versionText()
{
    return QStringLiteral("Sentrel " SENTREL_VERSION);
}

bool opensWindow(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        const char *argument = argv[i];
        if (std::strcmp(argument, "--") == 0)
            break;
        if (std::strcmp(argument, "--data-dir") == 0) {
            ++i; // its value
            continue;
        }
        if (std::strncmp(argument, "--data-dir=", 11) == 0)
            continue;
        if (std::strcmp(argument, "--start") == 0 || std::strcmp(argument, "--minimized") == 0)
            continue;
        if (std::strncmp(argument, "--", 2) == 0)
            return false;
        for (const char *shortOption : {"-h", "-?", "-v"})
            if (std::strcmp(argument, shortOption) == 0)
                return false;
    }
    return true;
}

CommandLine parseCommandLine(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Sentrel - http monitor. Without options it opens its window."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption dataDir(QStringLiteral("data-dir"),
        QStringLiteral("Use <dir> as the program directory: made when missing and given the "
                       "bundled resource files."),
        QStringLiteral("dir"));
    const QCommandLineOption checkNow(QStringLiteral("check-now"),
        QStringLiteral("Without a window: check every active site once, as Start does, print "
                       "one line per site and exit (0: all up, 1: a site is down, 2: the "
                       "check could not run)."));
    const QCommandLineOption sendTestMail(QStringLiteral("send-test-mail"),
        QStringLiteral("Without a window: send a test mail to <address> through the mail "
                       "server and sender of Setup, print the server's reply and exit (0: "
                       "sent, 1: not sent)."),
        QStringLiteral("address"));
    const QCommandLineOption start(
        QStringLiteral("start"), QStringLiteral("Start monitoring as soon as the window opens."));
    const QCommandLineOption minimized(QStringLiteral("minimized"),
        QStringLiteral("Start hidden in the tray (shown as usual where the desktop has none)."));
    const QCommandLineOption import(QStringLiteral("import"),
        QStringLiteral("Without a window: add the sites of <file> (a list of URLs .txt/.list, "
                       ".csv, .yaml/.yml, .opml or an export's .json), one line per entry, in "
                       "one go (0: read, 1: not read or not added)."),
        QStringLiteral("file"));
    const QCommandLineOption dryRun(QStringLiteral("dry-run"),
        QStringLiteral("With --import: say what would be added and skipped, and add nothing."));
    const QCommandLineOption exportTo(QStringLiteral("export"),
        QStringLiteral("Without a window: write every site to <file> (.csv or .json; - for CSV "
                       "on standard output), without passwords."),
        QStringLiteral("file"));
    const QCommandLineOption serve(QStringLiteral("serve"),
        QStringLiteral("Without a window: monitor as Start does, with alerts, reports and "
                       "metrics, until SIGTERM or SIGINT (SIGHUP reads the settings and sites "
                       "again); each change of a site's state is a line on stderr."));
    const QCommandLineOption format(QStringLiteral("format"),
        QStringLiteral("With --check-now: 'nagios' prints one line with performance data and "
                       "exits as a monitoring plugin does (0 OK, 1 WARNING, 2 CRITICAL, 3 "
                       "UNKNOWN)."),
        QStringLiteral("format"));
    const QCommandLineOption exportTargets(QStringLiteral("export-targets"),
        QStringLiteral("Without a window: write the active sites to <file> ('-': standard "
                       "output) as a Prometheus file_sd target list and exit."),
        QStringLiteral("file"));
    parser.addOptions({dataDir, checkNow, sendTestMail, start, minimized, import, dryRun, exportTo,
        serve, format, exportTargets});

    CommandLine command;
    command.helpText = parser.helpText();
    const auto invalid = [&command](const QString &error) {
        command.action = CommandLine::Action::Invalid;
        command.error = error;
        return command;
    };
    const bool parsed = parser.parse(arguments);
    // A monitoring plugin's wrong command line is still answered in its format.
    if (parser.isSet(format) && parser.value(format) == QLatin1String("nagios"))
        command.format = CommandLine::Format::Nagios;
    if (!parsed)
        return invalid(parser.errorText());
    if (!parser.positionalArguments().isEmpty())
        return invalid(QStringLiteral("Unexpected argument '%1'.")
                           .arg(parser.positionalArguments().constFirst()));
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
        command.action = CommandLine::Action::Help;
        return command;
    }
    if (parser.isSet(version)) {
        command.action = CommandLine::Action::Version;
        return command;
    }
    if (parser.isSet(dataDir)) {
        command.dataDirectory = parser.value(dataDir);
        if (command.dataDirectory.isEmpty())
            return invalid(QStringLiteral("--data-dir needs a directory."));
    }
    command.startMonitoring = parser.isSet(start);
    command.minimized = parser.isSet(minimized);
    QStringList commands;
    for (const QCommandLineOption *option :
        {&checkNow, &sendTestMail, &serve, &exportTargets, &import, &exportTo}) {
        if (parser.isSet(*option))
            commands << QStringLiteral("--") + option->names().constFirst();
    }
    if (commands.size() > 1)
        return invalid(QStringLiteral("%1 and %2 cannot go together.").arg(commands[0], commands[1]));
    if (parser.isSet(dryRun) && !parser.isSet(import))
        return invalid(QStringLiteral("--dry-run goes with --import."));
    if (parser.isSet(import)) {
        command.action = CommandLine::Action::Import;
        command.fileName = parser.value(import);
        command.dryRun = parser.isSet(dryRun);
        if (command.fileName.isEmpty())
            return invalid(QStringLiteral("--import needs a file."));
        return command;
    }
    if (parser.isSet(exportTo)) {
        command.action = CommandLine::Action::Export;
        command.fileName = parser.value(exportTo);
        if (!isExportName(command.fileName))
            return invalid(QStringLiteral(
                "--export writes a .csv or .json file, or - for CSV on standard output."));
        return command;
    }
    if (parser.isSet(format)) {
        if (!parser.isSet(checkNow))
            return invalid(QStringLiteral("--format goes with --check-now."));
        if (parser.value(format) != QLatin1String("nagios"))
            return invalid(QStringLiteral("--format knows one format: nagios."));
    }
    if (parser.isSet(checkNow))
        command.action = CommandLine::Action::CheckNow;
    if (parser.isSet(serve))
        command.action = CommandLine::Action::Serve;
    if (parser.isSet(exportTargets)) {
        command.targetsFile = parser.value(exportTargets);
        if (command.targetsFile.isEmpty())
            return invalid(QStringLiteral("--export-targets needs a file, or - for standard output."));
        command.action = CommandLine::Action::ExportTargets;
    }
    if (parser.isSet(sendTestMail)) {
        const QString address = parser.value(sendTestMail).trimmed();
        const bool plausible = address.contains(QLatin1Char('@'))
            && !address.contains(QLatin1Char(' ')) && !address.contains(QLatin1Char('\t'));
        if (!plausible)
            return invalid(
                QStringLiteral("'%1' is not an e-mail address.").arg(parser.value(sendTestMail)));
        command.action = CommandLine::Action::SendTestMail;
        command.mailAddress = address;
    }
    return command;
}

} // namespace sentrel::cli
