/*
 * Turns the arguments into one CommandLine record: the action to run with its values, or Invalid
 * with the reason. opensWindow makes a first, rough pass over argv that only tells whether a
 * window is wanted. parseCommandLine does the full reading in a fixed order: syntax, help and
 * version, at most one command, then the values of that command, with --evidence and --report
 * handed to parseHistoryCommand. The first broken rule ends the reading, and its text goes back in
 * the record for the caller to print.
 */
#include "cli/command_line.h"

#include "cli/site_export.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QRegularExpression>

#include <array>
#include <cstring>
#include <utility>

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

// Scans argv by hand, so it needs neither a parser nor an application object. "--start --data-dir
// /tmp/x" runs through the loop and gives true; "--start --serve" gives false at --serve. A new
// option that belongs to the window must be let through here as well as added to parseCommandLine,
// or it would be taken for a command without a window.
bool opensWindow(int argc, char *argv[])
{
    // Starts at 1 because argv[0] is the program's own name.
    for (int i = 1; i < argc; ++i) {
        const char *argument = argv[i];
        // After "--" everything is a plain argument, so a later "--serve" is no option and cannot
        // turn the window off.
        if (std::strcmp(argument, "--") == 0)
            break;
        // The value is stepped over unread: in "--data-dir --serve" the second word is a
        // directory, not a command. When the value is missing, i moves past argc and the loop
        // simply ends.
        if (std::strcmp(argument, "--data-dir") == 0) {
            ++i; // its value
            continue;
        }
        // 11 is the length of "--data-dir=", so this matches the joined form, whose value sits in
        // the same argument.
        if (std::strncmp(argument, "--data-dir=", 11) == 0)
            continue;
        if (std::strcmp(argument, "--start") == 0 || std::strcmp(argument, "--minimized") == 0)
            continue;
        // Must stay below the window's own options, which begin with the same two dashes. Whatever
        // is left, known or misspelt, goes the way without a window, where parseCommandLine runs
        // it or reports it.
        if (std::strncmp(argument, "--", 2) == 0)
            return false;
        // Compared whole, not by prefix, so that a longer single-dash option such as -platform
        // still passes on to the window.
        for (const char *shortOption : {"-h", "-?", "-v"})
            if (std::strcmp(argument, shortOption) == 0)
                return false;
    }
    return true;
}

namespace {

// A date as the command line writes it: YYYY-MM-DD; invalid when it is no date.
QDate dateArgument(const QString &text)
{
    // The pattern settles the shape and fromString the calendar: 2024-2-3 fails the pattern, while
    // 2024-02-30 passes it and then comes back invalid because there is no such day.
    static const QRegularExpression form(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    return form.match(text).hasMatch() ? QDate::fromString(text, Qt::ISODate) : QDate();
}

// The options of --evidence and --report (in this order: evidence, show,
// report, format, output) into command; false, with command Invalid, when
// they are wrong. Neither goes with another command: the caller has seen to it.
bool parseHistoryCommand(const QCommandLineParser &parser, CommandLine &command,
    const std::array<QCommandLineOption, 5> &options)
{
    // The names are bound by position and all five have the same type, so the compiler cannot
    // notice a swap: the list in parseCommandLine's call must keep exactly this order.
    const auto &[evidence, show, report, format, output] = options;
    const auto invalid = [&command](const QString &error) {
        command.action = CommandLine::Action::Invalid;
        command.error = error;
        return false;
    };
    // The two checks on stray options come before either command is looked at, because they must
    // also catch a line that holds neither command, such as "--check-now --show 2".
    if (parser.isSet(show) && !parser.isSet(evidence))
        return invalid(QStringLiteral("--show goes with --evidence."));
    if (parser.isSet(output) && !parser.isSet(report))
        return invalid(QStringLiteral("--output goes with --report."));

    if (parser.isSet(evidence)) {
        bool ok = false;
        const int id = parser.value(evidence).toInt(&ok);
        // The range is that of qint16 and is tested before the cast below: 40000 would otherwise
        // turn into -25536 and name another site.
        if (!ok || id < -32768 || id > 32767)
            return invalid(
                QStringLiteral("'%1' is not a site id.").arg(parser.value(evidence)));
        command.action = CommandLine::Action::Evidence;
        command.evidenceSite = static_cast<qint16>(id);
        if (parser.isSet(show)) {
            const int shown = parser.value(show).toInt(&ok);
            // 0 is refused because evidenceShown uses it for "print the list"; an explicit --show
            // 0 must not quietly become that.
            if (!ok || shown < 1)
                return invalid(QStringLiteral("--show wants a number from 1 on, not '%1'.")
                                   .arg(parser.value(show)));
            command.evidenceShown = shown;
        }
    }

    if (parser.isSet(report)) {
        // Only a missing TO needs a test here: parseCommandLine has already refused more than one
        // plain argument. constFirst() below relies on the list not being empty.
        if (parser.positionalArguments().isEmpty())
            return invalid(QStringLiteral("--report wants two dates: FROM TO (YYYY-MM-DD)."));
        const QString fromText = parser.value(report);
        const QString toText = parser.positionalArguments().constFirst();
        command.reportFrom = dateArgument(fromText);
        command.reportTo = dateArgument(toText);
        // FROM is tested before TO, so when both are wrong the message names the first. Each date
        // travels with its typed text, since an invalid QDate could not be printed back.
        for (const auto &[date, text] : {std::pair{command.reportFrom, fromText},
                 std::pair{command.reportTo, toText}}) {
            if (!date.isValid())
                return invalid(QStringLiteral("'%1' is not a date (YYYY-MM-DD).").arg(text));
        }
        // Equal dates pass: both days count, so they make a report of one day.
        if (command.reportFrom > command.reportTo)
            return invalid(QStringLiteral("The report's first day, %1, comes after its last, %2.")
                               .arg(fromText, toText));
        // Without --format the record keeps its default, html. The match is exact, so "CSV" in
        // capitals is refused.
        if (parser.isSet(format)) {
            command.reportFormat = parser.value(format);
            if (command.reportFormat != QLatin1String("html")
                && command.reportFormat != QLatin1String("csv"))
                return invalid(QStringLiteral("--format is html or csv, not '%1'.")
                                   .arg(command.reportFormat));
        }
        // An empty reportOutput stands for standard output, so "--output=" has to be an error
        // rather than a silent change of destination.
        if (parser.isSet(output)) {
            command.reportOutput = parser.value(output);
            if (command.reportOutput.isEmpty())
                return invalid(QStringLiteral("--output needs a file."));
        }
        command.action = CommandLine::Action::Report;
    }
    return true;
}

} // namespace

// Each early return hands back the record as filled so far. Fields that were not reached keep
// their defaults, so a caller must look at action before it uses the others.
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
                       "UNKNOWN). With --report: html (the default) or csv."),
        QStringLiteral("format"));
    const QCommandLineOption exportTargets(QStringLiteral("export-targets"),
        QStringLiteral("Without a window: write the active sites to <file> ('-': standard "
                       "output) as a Prometheus file_sd target list and exit."),
        QStringLiteral("file"));
    const QCommandLineOption evidence(QStringLiteral("evidence"),
        QStringLiteral("Without a window: list what the failed checks of site <idsite> kept, "
                       "newest first (with --show N the Nth whole: headers, a blank line, the "
                       "body)."),
        QStringLiteral("idsite"));
    const QCommandLineOption show(QStringLiteral("show"),
        QStringLiteral("With --evidence: print the Nth row of the list whole."),
        QStringLiteral("n"));
    const QCommandLineOption report(QStringLiteral("report"),
        QStringLiteral("Without a window: report every site's checks from <from> to the date "
                       "after it, TO (YYYY-MM-DD, local time, both counted), on standard output "
                       "or in --output FILE."),
        QStringLiteral("from"));
    const QCommandLineOption output(QStringLiteral("output"),
        QStringLiteral("With --report: write the report to <file>."), QStringLiteral("file"));
    // All options must be registered before helpText() and parse() below: the first lists only
    // what the parser knows, and the second reports the rest as unknown.
    parser.addOptions({dataDir, checkNow, sendTestMail, start, minimized, import, dryRun, exportTo,
        serve, format, exportTargets, evidence, show, report, output});

    CommandLine command;
    // Taken for every outcome, because the parser that can produce it is gone once this function
    // returns.
    command.helpText = parser.helpText();
    const auto invalid = [&command](const QString &error) {
        command.action = CommandLine::Action::Invalid;
        command.error = error;
        return command;
    };
    // parse() only records what it finds, where process() would print and end the program itself,
    // past the exit codes of this module. The result is looked at after --format, since known
    // options are recorded even beside an unknown one: "--bogus --format nagios" still sets the
    // Nagios format before it is refused.
    const bool parsed = parser.parse(arguments);
    // A monitoring plugin's wrong command line is still answered in its format.
    if (parser.isSet(format) && parser.value(format) == QLatin1String("nagios"))
        command.format = CommandLine::Format::Nagios;
    if (!parsed)
        return invalid(parser.errorText());
    // --report takes TO as the one argument after its FROM.
    const qsizetype allowedArguments = parser.isSet(report) ? 1 : 0;
    // The index of the first argument too many equals the number allowed: with "--report
    // 2024-01-01 2024-01-31 extra" one is allowed and at(1) is "extra".
    if (parser.positionalArguments().size() > allowedArguments)
        return invalid(QStringLiteral("Unexpected argument '%1'.")
                           .arg(parser.positionalArguments().at(allowedArguments)));
    // Help wins over version, and both over the checks on commands below, so "--help --serve
    // --import x" shows the help. Only a syntax error or a surplus argument comes first. help-all
    // is asked for by name because addHelpOption() returns just the plain help option.
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
        command.action = CommandLine::Action::Help;
        return command;
    }
    if (parser.isSet(version)) {
        command.action = CommandLine::Action::Version;
        return command;
    }
    // An empty dataDirectory means the usual program directory, so "--data-dir=" is refused
    // instead of falling back to that one unnoticed.
    if (parser.isSet(dataDir)) {
        command.dataDirectory = parser.value(dataDir);
        if (command.dataDirectory.isEmpty())
            return invalid(QStringLiteral("--data-dir needs a directory."));
    }
    command.startMonitoring = parser.isSet(start);
    command.minimized = parser.isSet(minimized);
    QStringList commands;
    // The order of this list, not that of the typed line, decides which two names the message
    // shows: "--serve --check-now" is answered with "--check-now and --serve". A new command has
    // to be added here, because the branches below count on at most one being set.
    for (const QCommandLineOption *option : {&checkNow, &sendTestMail, &serve, &exportTargets,
             &import, &exportTo, &evidence, &report}) {
        if (parser.isSet(*option))
            commands << QStringLiteral("--") + option->names().constFirst();
    }
    if (commands.size() > 1)
        return invalid(QStringLiteral("%1 and %2 cannot go together.").arg(commands[0], commands[1]));
    // Refused rather than ignored: someone who asks for a dry run must not get a command that acts
    // for real.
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
    // The name is checked while parsing, so a wrong ending is reported before any data is opened.
    if (parser.isSet(exportTo)) {
        command.action = CommandLine::Action::Export;
        command.fileName = parser.value(exportTo);
        if (!isExportName(command.fileName))
            return invalid(QStringLiteral(
                "--export writes a .csv or .json file, or - for CSV on standard output."));
        return command;
    }
    // --format serves two commands with different values. Those of --report are checked in
    // parseHistoryCommand, so this block leaves them alone; for --check-now the only value is
    // nagios, already stored above.
    if (parser.isSet(format) && !parser.isSet(report)) {
        if (!parser.isSet(checkNow))
            return invalid(QStringLiteral("--format goes with --check-now or --report."));
        if (parser.value(format) != QLatin1String("nagios"))
            return invalid(QStringLiteral("--format knows one format: nagios."));
    }
    // On false the record already holds Invalid and its text, so it is returned as it is.
    if (!parseHistoryCommand(parser, command, {evidence, show, report, format, output}))
        return command;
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
        // Blanks around the address are dropped, blanks inside it are not: " ops@host " passes as
        // "ops@host", "ops @host" is refused. This is only a rough test for slips; the mail server
        // has the last word.
        const QString address = parser.value(sendTestMail).trimmed();
        const bool plausible = address.contains(QLatin1Char('@'))
            && !address.contains(QLatin1Char(' ')) && !address.contains(QLatin1Char('\t'));
        if (!plausible)
            return invalid(
                QStringLiteral("'%1' is not an e-mail address.").arg(parser.value(sendTestMail)));
        command.action = CommandLine::Action::SendTestMail;
        command.mailAddress = address;
    }
    // When no command was given, action is still Window, with the start and minimized flags set
    // above.
    return command;
}

} // namespace sentrel::cli
