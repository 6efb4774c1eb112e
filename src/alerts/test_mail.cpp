/*
 * Sends one mail through a mailer of its own and boils the conversation down to a TestMailOutcome.
 * send() resets the notes of an earlier run, sets up a fresh smtp and starts it. While the
 * conversation runs, onReply() notes the first refused step and the reply to the message. When the
 * mailer reports its end, outcome() weighs those notes against the mailer's own state. Missing
 * settings and a finished run both reach done through a zero timer, so the caller never gets its
 * answer inside send().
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

// The code of a reply: the first word of its last line, 0 when that is no number.
int replyCode(const QString &reply)
{
    // The last line decides, and a "-" ends the number as a blank does: "250-ok" and "250 ok" both
    // give 250. An empty reply gives 0, which onReply() counts as a refusal.
    const QString last = reply.trimmed().split(QLatin1Char('\n')).last().trimmed();
    bool numeric = false;
    const int code
        = last.section(QLatin1Char(' '), 0, 0).section(QLatin1Char('-'), 0, 0).toInt(&numeric);
    return numeric ? code : 0;
}

// A reply on one line, as it is printed and shown.
QString oneLine(const QString &reply)
{
    return reply.trimmed().replace(QStringLiteral("\r\n"), QStringLiteral(" / "));
}

} // namespace

TestMail::TestMail(const Clock &clock, QObject *parent) : QObject(parent), m_clock(clock) { }

TestMail::~TestMail() = default;

void TestMail::send(const QString &server, const MailAccount &account, const QString &from,
    const QString &to, int waitSeconds, const QString &homePageUrl,
    std::function<void(const TestMailOutcome &)> done)
{
    m_server = server.trimmed();
    m_waitSeconds = qMax(waitSeconds, smtp::minimumWaitSeconds);
    m_answered = false;
    m_failedStep.clear();
    m_failedReply.clear();
    m_finalReply.clear();
    if (m_server.isEmpty() || from.trimmed().isEmpty()) {
        const QString missing = m_server.isEmpty() ? QStringLiteral("no mail server (SMTP) is set")
                                                   : QStringLiteral("no sender (Email) is set");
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
    // This also destroys the mailer of an earlier send(), and its signal connection with it.
    m_mailer = std::make_unique<smtp>(m_clock);
    m_mailer->setWaitSeconds(m_waitSeconds);
    m_mailer->setHomePageUrl(homePageUrl);
    m_mailer->setLocalHostName(host);
    m_mailer->setAccount(account);
    connect(m_mailer.get(), &smtp::replyReceived, this, &TestMail::onReply);
    qint16 port = 0; // the port of the account's security
    const QPointer<TestMail> self(this);
    m_mailer->sendEmail(m_server, to, from, subject, body, port, [self, done](bool result) {
        if (!self)
            return;
        // Worked out here, from the mailer's state at its end; only the finished copy waits for
        // the event loop.
        const TestMailOutcome outcome = self->outcome(result);
        // The mailer is still unwinding: the answer comes from the event loop.
        QTimer::singleShot(0, self, [done, outcome] { done(outcome); });
    });
}

void TestMail::onReply(const QString &step, const QString &reply)
{
    m_answered = true;
    const int code = replyCode(reply);
    // A server answers with 2xx, or 3xx when it waits for more; anything else refuses.
    if (m_failedStep.isEmpty() && (code < 200 || code >= 400)) {
        // Only the first refusal is kept, as the likely cause of later ones: nextStep() goes on to
        // RCPT TO even after a refused MAIL FROM.
        m_failedStep = step;
        m_failedReply = reply;
    }
    // This must stay the name that stepRules gives the step sending the mail itself, or no run
    // counts as sent.
    if (step == QLatin1String("message"))
        m_finalReply = reply;
}

TestMailOutcome TestMail::outcome(bool mailerResult) const
{
    if (m_mailer->refusedItself()) {
        const QSslCertificate untrusted = m_mailer->untrustedCertificate();
        return {false, m_mailer->failure(),
            untrusted.isNull() ? QString() : certificateFingerprint(untrusted)};
    }
    // Looked at before the result and the socket, so the server's own words win over a network
    // error that came later.
    if (!m_failedStep.isEmpty())
        return {false, m_failedStep + QStringLiteral(": ") + oneLine(m_failedReply), {}};
    const QString step = m_mailer->currentStep();
    if (!mailerResult || m_finalReply.isEmpty()) {
        const QAbstractSocket &socket = m_mailer->Winsock1();
        // A socket that has met no error reports UnknownSocketError; the step then ended for want
        // of an answer, and the text names the wait instead.
        const QString error = socket.error() != QAbstractSocket::UnknownSocketError
            ? socket.errorString()
            : QStringLiteral("no reply within %1 seconds").arg(m_waitSeconds);
        if (!m_answered)
            return {false, QStringLiteral("connect to %1: %2").arg(m_server, error), {}};
        return {false, step + QStringLiteral(": ") + error, {}};
    }
    return {true, oneLine(m_finalReply), {}};
}

} // namespace sentrel
