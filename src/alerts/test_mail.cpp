/*
 * Sends one short mail through a mailer made for it and turns the result into a TestMailOutcome.
 * send() answers an empty server or sender itself; otherwise the mailer's steps go out as progress
 * through onStep(), its reply to the message is kept in m_finalReply, and outcome() reads that
 * reply or the mailer's failure once the mailer reports its result. Either way done runs from a
 * zero timer, so the caller is never called back from inside send().
 */
#include "alerts/test_mail.h"

#include "alerts/local_machine.h"
#include "alerts/smtp.h"
#include "base/clock.h"
#include "base/timestamp.h"

#include <QPointer>
#include <QTimer>

namespace sentrel {

namespace {

// A reply on one line, as it is printed and shown.
QString oneLine(const QString &reply)
{
    // Trimming comes first, or the last line end would leave a " / " behind: "250 a\r\n250 b\r\n"
    // becomes "250 a / 250 b".
    return reply.trimmed().replace(QStringLiteral("\r\n"), QStringLiteral(" / "));
}

} // namespace

TestMail::TestMail(const Clock &clock, QObject *parent) : QObject(parent), m_clock(clock) { }

TestMail::~TestMail() = default;

void TestMail::send(const QString &server, const MailAccount &account, const QString &from,
    const QString &to, int waitSeconds, const QString &homePageUrl,
    const std::function<void(const TestMailOutcome &)> &done)
{
    const QString mailServer = server.trimmed();
    m_waitSeconds = qMax(waitSeconds, smtp::minimumWaitSeconds);
    // Cleared so that a reply from an earlier send cannot appear in this outcome.
    m_finalReply.clear();
    if (mailServer.isEmpty() || from.trimmed().isEmpty()) {
        const QString missing = mailServer.isEmpty()
            ? QStringLiteral("no mail server (SMTP) is set")
            : QStringLiteral("no sender (Email) is set");
        // With this as the timer's context, destroying the object first drops the call.
        QTimer::singleShot(0, this, [done, missing] {
            done({false, QStringLiteral("settings: ") + missing, {}});
        });
        return;
    }

    const QString host = localHostName();
    const QString body
        = QStringLiteral("This is a test mail from Sentrel on %1 (%2), sent at %3.\n"
                         "If it reached you, the mail settings work.\n")
              .arg(host, localIpAddress(), timestamp::toGeneralText(m_clock.nowUtc()));
    m_mailer = std::make_unique<smtp>(m_clock);
    m_mailer->setWaitSeconds(m_waitSeconds);
    m_mailer->setHomePageUrl(homePageUrl);
    m_mailer->setLocalHostName(host);
    m_mailer->setAccount(account);
    // Connected before sendEmail(), so that no step or reply is missed.
    connect(m_mailer.get(), &smtp::stepStarted, this, &TestMail::onStep);
    connect(m_mailer.get(), &smtp::replyReceived, this,
        [this](const QString &step, const QString &reply) {
            if (step == QLatin1String("message"))
                m_finalReply = reply;
        });
    qint16 port = 0; // the port of the account's security
    const QPointer<TestMail> self(this);
    m_mailer->sendEmail(mailServer, to, from, subject, body, port, [self, done](bool result) {
        if (!self)
            return;
        // Taken now, while m_mailer is still the one that ran: a later send() replaces it.
        const TestMailOutcome outcome = self->outcome(result);
        // The mailer is still unwinding: the answer comes from the event loop.
        QTimer::singleShot(0, self, [done, outcome] { done(outcome); });
    });
}

void TestMail::onStep(const QString &step)
{
    QString what;
    // 14 and 9 are the lengths of the prefixes tested: "connecting to host:25" leaves "host:25".
    if (step.startsWith(QLatin1String("connecting to ")))
        what = QStringLiteral("Connecting to ") + step.mid(14);
    else if (step.startsWith(QLatin1String("TLS with ")))
        what = QStringLiteral("Starting TLS with ") + step.mid(9);
    else if (step == QLatin1String("greeting"))
        what = QStringLiteral("Waiting for the server's greeting");
    else
        what = QStringLiteral("Waiting for the reply to ") + step;
    Q_EMIT progress(what + QStringLiteral(" (up to %1 seconds) ...").arg(m_waitSeconds));
}

TestMailOutcome TestMail::outcome(bool mailerResult) const
{
    if (mailerResult)
        return {true, oneLine(m_finalReply), {}};
    // The mailer names the step and what the server said, the network error
    // or why it refused itself, with what to try.
    const QSslCertificate untrusted = m_mailer->untrustedCertificate();
    return {false, m_mailer->failure(),
        untrusted.isNull() ? QString() : certificateFingerprint(untrusted)};
}

} // namespace sentrel
