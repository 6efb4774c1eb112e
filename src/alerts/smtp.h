#pragma once

#include "alerts/mail_security.h"
#include "alerts/smtp_reply.h"

#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QSslError>
#include <QSslSocket>
#include <QString>
#include <QTimer>

#include <functional>

namespace sentrel {

class Clock;

// The host and port of the mail server setting: "host", "host:port" or "[v6]:port".
struct MailServer
{
    QString host;
    quint16 port = 25;
};
MailServer parseMailServer(const QString &setting, quint16 defaultPort);

// Sends one plain-text mail through an SMTP server, as a state machine driven
// by the socket's signals and two timers: greeting, HELO, MAIL FROM, RCPT TO,
// DATA, the message, QUIT, each answered by one reply. The mail is sent when
// the connection was made and every step up to the message got its success
// code (220, 250, 250, 250 or 251, 354, 250): once the server took the message
// it has the mail, whatever QUIT then gets (221, another reply, nothing or a
// hang-up). A greeting or HELO that is refused (or answered without a code)
// ends the conversation with QUIT at once; a later refusal fails the mail,
// though the conversation still runs through to QUIT (after a refused DATA
// without the message, which the server would read as commands). Every wait
// is bounded: each reply by the wait, the whole conversation by a wait for
// each of its steps, and a reply line or a reply by the reader's limits (a
// server that floods fails at once). A message that is not plain ASCII goes
// with MIME headers (UTF-8, quoted-printable); an ASCII one as it always did.
//
// With an account of STARTTLS or TLS security the conversation is EHLO (read
// for the server's extensions), STARTTLS and EHLO again (or TLS from the first
// byte), AUTH PLAIN or LOGIN when a user name is set, then the mail as a MIME
// message. The server's certificate must pass verification against the
// system's authorities and the host name, or have the account's trusted
// fingerprint. Nothing goes on in the clear that should not: without STARTTLS
// on offer, or with a password and no TLS, the mailer refuses and says so; any
// refused step before MAIL FROM ends the conversation with QUIT. A failure
// says what to try where that is known (another security, the login).
class smtp : public QObject
{
    Q_OBJECT
public:
    static constexpr int minimumWaitSeconds = 10;
    // A longer wait (only an edited database holds one) is cut to this, so
    // that the deadline stays a valid number of milliseconds.
    static constexpr int maximumWaitSeconds = 24 * 60 * 60;
    // The most waits a conversation has: the connection, TLS from the first
    // byte or after STARTTLS, and a reply to each command.
    static constexpr int maximumSteps = 14;
    // Qt holds at most this much of what the server sent and was not read yet.
    static constexpr qint64 readBufferBytes = 16 * 1024;

    explicit smtp(const Clock &clock, QObject *parent = nullptr);
    ~smtp() override;

    // The wait for the connection and for each reply: at least the minimum,
    // at most the maximum.
    void setWaitSeconds(int seconds);
    // The same without the minimum, for callers (and tests) that need it short.
    void setWaitMilliseconds(int milliseconds);
    void setHomePageUrl(const QString &url) { m_homePageUrl = url; }
    // The security and login of the next conversation; the plain one at first.
    void setAccount(const MailAccount &account) { m_account = account; }
    void setLocalHostName(const QString &name) { m_localHostName = name; }

    // Starts the conversation; done receives the result once the socket is
    // closed, and is not called when this mailer is destroyed first. A port of 0
    // means the account's default, 25, 587 or 465 (and port is set to it); a
    // port in the server text wins.
    void sendEmail(const QString &smtpServer, const QString &mTo, const QString &mFrom,
        const QString &mSubject, const QString &mMsg, qint16 &port, std::function<void(bool)> done);

    // The message as it goes over the wire after DATA, final "." line included.
    QByteArray buildMessage(const QString &mTo, const QString &mFrom, const QString &mSubject,
        const QString &mMsg) const;

    // Why the last mail failed: the first step that went wrong and what the
    // server said (or why nothing came); empty when it went out.
    QString failure() const { return m_failure; }
    // True when the mailer itself ended the mail (TLS not on offer, a
    // certificate not trusted, a password that would go in the clear).
    bool refusedItself() const { return m_refusedItself; }
    // The server certificate that failed verification; null when none did.
    QSslCertificate untrustedCertificate() const { return m_untrusted; }

    // Shared with the data-arrival handler: a reply is awaited, the last reply
    // and its code (0 when its first word is not a number).
    bool wWaiting = false;
    QString winsockData;
    qint16 winsockResponseCode = 0;

    QTcpSocket &Winsock1() { return m_socket; }

    // The step whose reply is awaited (or was when the conversation ended):
    // "connecting to host:port", "TLS with host:port", "greeting", "HELO",
    // "EHLO", "STARTTLS", "AUTH", "MAIL FROM", "RCPT TO", "DATA", "message",
    // "QUIT".
    QString currentStep() const { return m_step == Step::Done ? m_stepName : stepName(); }

Q_SIGNALS:
    // A step began: the connection, TLS or its reply is awaited now, for at
    // most the wait. The mailer must not be destroyed from here.
    void stepStarted(const QString &step);
    // A step's whole reply came, printable and with any password hidden. The
    // mailer must not be destroyed from here.
    void replyReceived(const QString &step, const QString &reply);

private:
    // The conversation's steps, in order; each but Connecting, Handshake and
    // Done awaits one reply. StartTls to AuthPassword come only with security.
    enum class Step {
        Connecting,
        Greeting,
        Helo,
        StartTls,
        Handshake,
        Ehlo,
        AuthPlain,
        AuthLogin,
        AuthUser,
        AuthPassword,
        MailFrom,
        RcptTo,
        Data,
        Message,
        Quit,
        Done
    };

    void onConnected();
    void onEncrypted();
    void onSslErrors(const QList<QSslError> &errors);
    void onSocketError();
    void dataArrival();
    void replyComplete();
    // A reply with the account's password, in any form, hidden.
    QString withoutSecrets(QString reply) const;
    // The reply code is a success of the current step.
    bool acceptedBy(qint16 code) const;
    // A refusal of the current step with what to try, where that is known.
    QString withAdvice(const QString &reply, qint16 code) const;
    // The waits the conversation of the account can take at most.
    int stepCount() const;
    // Sets the step whose wait begins, and says so.
    void beginStep(Step step);
    // The step after the current one, whose reply was accepted or not.
    Step nextStep(bool accepted);
    // After EHLO (or HELO): AUTH when a login is set, else MAIL FROM.
    Step afterHello();
    void startTls();
    void sendStep(Step step);
    QByteArray command(Step step);
    void noteFailure(const QString &reason);
    void refuse(const QString &step, const QString &reason);
    void end(bool result);
    QString stepName() const;
    bool secure() const { return m_account.security != MailSecurity::None; }

    const Clock &m_clock;
    QSslSocket m_socket;
    QTimer m_wait;
    QTimer m_deadline;
    int m_waitMs = minimumWaitSeconds * 1000;
    QString m_homePageUrl;
    QString m_localHostName;
    QString m_server; // host:port, for the failure text
    MailAccount m_account;
    MailServerOffer m_offer; // what the last EHLO reply offered
    QString m_to;
    QString m_from;
    QString m_subject;
    QString m_body;
    QByteArray m_message; // as it goes after DATA
    bool m_eightBit = false; // the message goes as 8bit MIME (BODY=8BITMIME)
    bool m_refusedItself = false;
    bool m_delivered = false; // the server took the message: the mail is sent
    QSslCertificate m_untrusted;
    Step m_step = Step::Done;
    QString m_stepName; // of the step the conversation ended in
    SmtpReplyReader m_reader;
    QString m_failure;
    bool m_result = true;
    std::function<void(bool)> m_done;
};

} // namespace sentrel
