#include "cli/command_line.h"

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

namespace {

// A date as the command line writes it: YYYY-MM-DD; invalid when it is no date.
QDate dateArgument(const QString &text)
{
    static const QRegularExpression form(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    return form.match(text).hasMatch() ? QDate::fromString(text, Qt::ISODate) : QDate();
}

// The options of --evidence and --report (in this order: evidence, show,
// report, format, output) into command; false, with command Invalid, when
// they are wrong. otherVerbs tells whether --check-now or --send-test-mail
// is set as well.
bool parseHistoryCommand(const QCommandLineParser &parser, CommandLine &command,
    const std::array<QCommandLineOption, 5> &options, const std::array<bool, 2> &otherVerbs)
{
    const auto &[evidence, show, report, format, output] = options;
    const auto invalid = [&command](const QString &error) {
        command.action = CommandLine::Action::Invalid;
        command.error = error;
        return false;
    };
    const bool anyOther = otherVerbs[0] || otherVerbs[1];
    if (parser.isSet(evidence) && (parser.isSet(report) || anyOther))
        return invalid(QStringLiteral("--evidence cannot go with another command."));
    if (parser.isSet(report) && anyOther)
        return invalid(QStringLiteral("--report cannot go with another command."));
    if (parser.isSet(show) && !parser.isSet(evidence))
        return invalid(QStringLiteral("--show goes with --evidence."));
    if ((parser.isSet(format) || parser.isSet(output)) && !parser.isSet(report))
        return invalid(QStringLiteral("--format and --output go with --report."));

    if (parser.isSet(evidence)) {
        bool ok = false;
        const int id = parser.value(evidence).toInt(&ok);
        if (!ok || id < -32768 || id > 32767)
            return invalid(
                QStringLiteral("'%1' is not a site id.").arg(parser.value(evidence)));
        command.action = CommandLine::Action::Evidence;
        command.evidenceSite = static_cast<qint16>(id);
        if (parser.isSet(show)) {
            const int shown = parser.value(show).toInt(&ok);
            if (!ok || shown < 1)
                return invalid(QStringLiteral("--show wants a number from 1 on, not '%1'.")
                                   .arg(parser.value(show)));
            command.evidenceShown = shown;
        }
    }

    if (parser.isSet(report)) {
        if (parser.positionalArguments().isEmpty())
            return invalid(QStringLiteral("--report wants two dates: FROM TO (YYYY-MM-DD)."));
        const QString fromText = parser.value(report);
        const QString toText = parser.positionalArguments().constFirst();
        command.reportFrom = dateArgument(fromText);
        command.reportTo = dateArgument(toText);
        for (const auto &[date, text] : {std::pair{command.reportFrom, fromText},
                 std::pair{command.reportTo, toText}}) {
            if (!date.isValid())
                return invalid(QStringLiteral("'%1' is not a date (YYYY-MM-DD).").arg(text));
        }
        if (command.reportFrom > command.reportTo)
            return invalid(QStringLiteral("The report's first day, %1, comes after its last, %2.")
                               .arg(fromText, toText));
        if (parser.isSet(format)) {
            command.reportFormat = parser.value(format);
            if (command.reportFormat != QLatin1String("html")
                && command.reportFormat != QLatin1String("csv"))
                return invalid(QStringLiteral("--format is html or csv, not '%1'.")
                                   .arg(command.reportFormat));
        }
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
    parser.addOptions({dataDir, checkNow, sendTestMail, start, minimized});
    const QCommandLineOption evidence(QStringLiteral("evidence"),
        QStringLiteral("Without a window: list what the failed checks of site <idsite> kept, "
                       "newest first (with --show N the Nth whole: headers, a blank line, the "
                       "body)."),
        QStringLiteral("idsite"));
    const QCommandLineOption show(QStringLiteral("show"),
        QStringLiteral("With --evidence: print the Nth row of the list whole."), QStringLiteral("n"));
    const QCommandLineOption report(QStringLiteral("report"),
        QStringLiteral("Without a window: report every site's checks from <from> to the date "
                       "after it, TO (YYYY-MM-DD, local time, both counted), on standard output "
                       "or in --output FILE."),
        QStringLiteral("from"));
    const QCommandLineOption format(QStringLiteral("format"),
        QStringLiteral("With --report: html (the default) or csv."), QStringLiteral("format"));
    const QCommandLineOption output(QStringLiteral("output"),
        QStringLiteral("With --report: write the report to <file>."), QStringLiteral("file"));
    parser.addOptions({evidence, show, report, format, output});

    CommandLine command;
    command.helpText = parser.helpText();
    const auto invalid = [&command](const QString &error) {
        command.action = CommandLine::Action::Invalid;
        command.error = error;
        return command;
    };
    if (!parser.parse(arguments))
        return invalid(parser.errorText());
    // --report takes TO as the one argument after its FROM.
    const qsizetype allowedArguments = parser.isSet(report) ? 1 : 0;
    if (parser.positionalArguments().size() > allowedArguments)
        return invalid(QStringLiteral("Unexpected argument '%1'.")
                           .arg(parser.positionalArguments().at(allowedArguments)));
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
    if (parser.isSet(checkNow) && parser.isSet(sendTestMail))
        return invalid(QStringLiteral("--check-now and --send-test-mail cannot go together."));
    if (!parseHistoryCommand(parser, command, {evidence, show, report, format, output},
            {parser.isSet(checkNow), parser.isSet(sendTestMail)}))
        return command;
    if (parser.isSet(checkNow))
        command.action = CommandLine::Action::CheckNow;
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
