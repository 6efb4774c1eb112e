#include "cli/headless.h"

#include "alerts/test_mail.h"
#include "base/clock.h"
#include "base/product_site.h"
#include "cli/check_now.h"
#include "cli/command_line.h"
#include "cli/evidence_command.h"
#include "cli/headless_session.h"
#include "cli/report_command.h"
#include "store/store.h"

#include <QCoreApplication>

#include <cstdio>

namespace sentrel::cli {

namespace {

void printTo(std::FILE *stream, const QString &text)
{
    std::fprintf(stream, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stream);
}

// --send-test-mail: through the mail server and sender of Setup, with its time-out.
void sendTestMail(m &store, const QString &address, QObject *context, std::function<void(int)> done)
{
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
    std::fwrite(output.out.constData(), 1, size_t(output.out.size()), stdout);
    std::fflush(stdout);
    if (!output.err.isEmpty())
        printTo(stderr, output.err);
    return output.exitCode;
}

} // namespace

int runHeadless(int argc, char *argv[])
{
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
        printTo(stderr,
            QStringLiteral("sentrel: %1\nTry 'sentrel --help' for more information.")
                .arg(command.error));
        return exitCannotRun;
    case CommandLine::Action::Window:
        printTo(stderr, QStringLiteral("sentrel: nothing to do without a window."));
        return exitCannotRun;
    case CommandLine::Action::CheckNow:
    case CommandLine::Action::SendTestMail:
    case CommandLine::Action::Evidence:
    case CommandLine::Action::Report:
        break;
    }

    HeadlessSession session(command.dataDirectory);
    std::unique_ptr<CheckNow> check;
    const auto finish = [](int code) { QCoreApplication::exit(code); };
    session.open(
        [&](m &store) {
            try {
                if (command.action == CommandLine::Action::CheckNow) {
                    check = std::make_unique<CheckNow>(store);
                    check->run(finish);
                } else if (command.action == CommandLine::Action::Evidence) {
                    finish(printed(
                        evidenceCommand(store, command.evidenceSite, command.evidenceShown)));
                } else if (command.action == CommandLine::Action::Report) {
                    finish(printed(reportCommand(store, command.reportFrom, command.reportTo,
                        command.reportFormat, command.reportOutput, store.clock().nowUtc())));
                } else {
                    sendTestMail(store, command.mailAddress, &session, finish);
                }
            } catch (const std::exception &error) { // a store failure reading the settings
                printTo(stderr, QString::fromUtf8(error.what()));
                finish(exitCannotRun);
            }
        },
        [&](const QString &reason) {
            printTo(stderr, reason);
            finish(exitCannotRun);
        });
    const int code = QCoreApplication::exec();
    check.reset();
    return code;
}

} // namespace sentrel::cli
