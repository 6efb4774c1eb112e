/*
 * Carries one command line through to its exit code. Help, version and errors are answered
 * straight after parsing; the other commands need the store, so a HeadlessSession opens it while
 * the event loop runs. The session calls back with the store, the chosen command runs there, and
 * its finish callback ends the loop with the code that runHeadless returns. If the session cannot
 * open or the command throws while starting, cannotRun reports it and ends the loop the same way.
 */
#include "cli/headless.h"

#include "alerts/test_mail.h"
#include "base/clock.h"
#include "base/product_site.h"
#include "cli/check_now.h"
#include "cli/command_line.h"
#include "cli/evidence_command.h"
#include "cli/export_targets.h"
#include "cli/headless_session.h"
#include "cli/import_command.h"
#include "cli/nagios_summary.h"
#include "cli/report_command.h"
#include "cli/serve_command.h"
#include "store/store.h"

#include <QCoreApplication>

#include <cstdio>

namespace sentrel::cli {

namespace {

void printTo(std::FILE *stream, const QString &text)
{
    // The text is passed as an argument to "%s", so a percent sign in it is printed as it stands.
    // The flush below brings each line out at once even when the stream is a pipe.
    std::fprintf(stream, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stream);
}

// --send-test-mail: through the mail server and sender of Setup, with its time-out.
void sendTestMail(
    m &store, const QString &address, QObject *context, const std::function<void(int)> &done)
{
    // Only starts the sending; the exit code arrives through done once there is an outcome. The
    // callback holds its own copy of done, since the reference may be gone by then.
    const Settings settings = store.settings();
    auto *mail = new TestMail(store.clock(), context);
    mail->send(settings.smtpServer, mailAccountOf(settings), settings.senderEmail, address,
        settings.timeoutSeconds(), publicHomePageUrl(store.programDirectory()),
        [done](const TestMailOutcome &outcome) {
            printTo(stdout, outcome.text);
            done(outcome.sent ? exitSuccess : exitFailure);
        });
}

// --evidence and --report: what they found goes out whole, then the exit code.
int printed(const CommandOutput &output)
{
    // Written by length, without conversion or an added line end: the body of an evidence row may
    // hold zero bytes, at which "%s" would stop.
    std::fwrite(output.out.constData(), 1, size_t(output.out.size()), stdout);
    std::fflush(stdout);
    if (!output.err.isEmpty())
        printTo(stderr, output.err);
    return output.exitCode;
}

// In the monitoring plugin's format, a command that cannot run is one UNKNOWN
// line on stdout with that convention's exit code.
int printedUnknown(const QString &reason)
{
    const PluginOutput output = nagiosUnknown(reason);
    printTo(stdout, output.line);
    return output.exitCode;
}

} // namespace

int runHeadless(int argc, char *argv[])
{
    // Comes first because arguments() and the event loop need the application object. Being
    // declared before the session, it is also destroyed after it.
    QCoreApplication app(argc, argv);
    setApplicationNames();
    const CommandLine command = parseCommandLine(QCoreApplication::arguments());
    switch (command.action) {
    case CommandLine::Action::Help:
        std::fputs(command.helpText.toLocal8Bit().constData(), stdout);
        return exitSuccess;
    case CommandLine::Action::Version:
        printTo(stdout, versionText());
        return exitSuccess;
    case CommandLine::Action::Invalid:
        if (command.format == CommandLine::Format::Nagios)
            return printedUnknown(command.error);
        printTo(stderr,
            QStringLiteral("sentrel: %1\nTry 'sentrel --help' for more information.")
                .arg(command.error));
        return exitCannotRun;
    case CommandLine::Action::Window:
        printTo(stderr, QStringLiteral("sentrel: nothing to do without a window."));
        return exitCannotRun;
    // Named one by one without a default, so that a compiler can warn when a new Action is not
    // handled here. These need the store and go on below.
    case CommandLine::Action::CheckNow:
    case CommandLine::Action::SendTestMail:
    case CommandLine::Action::Import:
    case CommandLine::Action::Export:
    case CommandLine::Action::Serve:
    case CommandLine::Action::ExportTargets:
    case CommandLine::Action::Evidence:
    case CommandLine::Action::Report:
        break;
    }

    // The service makes its database on its first start, as the window does.
    HeadlessSession session(command.dataDirectory, command.action == CommandLine::Action::Serve);
    // Kept outside the callback because these two go on working after it has returned: run()
    // starts them and they report through finish later.
    std::unique_ptr<CheckNow> check;
    std::unique_ptr<ServeCommand> serve;
    // exit() only ends a loop that is already running, so finish has to be called from within
    // exec(); a call before it would be lost and the program would wait on.
    const auto finish = [](int code) { QCoreApplication::exit(code); };
    const auto cannotRun = [&](const QString &reason) {
        if (command.format == CommandLine::Format::Nagios)
            return finish(printedUnknown(reason));
        printTo(stderr, reason);
        finish(exitCannotRun);
    };
    session.open(
        [&](m &store) {
            // Covers what a command does before the callback returns. An exception let out of here
            // would run into Qt's event loop, which is not made to pass it on.
            try {
                switch (command.action) {
                case CommandLine::Action::Import:
                    finish(runImport(store, command.fileName, command.dryRun));
                    break;
                case CommandLine::Action::Export:
                    finish(runExport(store, command.fileName));
                    break;
                case CommandLine::Action::CheckNow:
                    check = std::make_unique<CheckNow>(store, command.format);
                    check->run(finish);
                    break;
                case CommandLine::Action::Evidence:
                    finish(printed(
                        evidenceCommand(store, command.evidenceSite, command.evidenceShown)));
                    break;
                case CommandLine::Action::Report:
                    finish(printed(reportCommand(store, command.reportFrom, command.reportTo,
                        command.reportFormat, command.reportOutput, store.clock().nowUtc())));
                    break;
                case CommandLine::Action::Serve:
                    serve = std::make_unique<ServeCommand>(store);
                    serve->run(finish);
                    break;
                case CommandLine::Action::ExportTargets:
                    // An empty text means the list was written, so only a text with content is a
                    // failure.
                    if (const QString error = exportTargets(store, command.targetsFile);
                        !error.isEmpty()) {
                        printTo(stderr, QStringLiteral("The targets cannot be written: ") + error);
                        finish(exitFailure);
                    } else {
                        finish(exitSuccess);
                    }
                    break;
                default:
                    // Only SendTestMail can get here: Help, Version, Invalid and Window have
                    // returned before the session was made, and the rest have their own cases.
                    sendTestMail(store, command.mailAddress, &session, finish);
                }
            } catch (const std::exception &error) { // a store failure reading the settings
                cannotRun(QString::fromUtf8(error.what()));
            }
        },
        cannotRun);
    const int code = QCoreApplication::exec();
    // Both hold on to the session's store, so they go while it is still open; the session itself
    // closes on return.
    serve.reset();
    check.reset();
    return code;
}

} // namespace sentrel::cli
