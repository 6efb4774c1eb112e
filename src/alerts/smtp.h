#pragma once

#include "alerts/smtp_reply.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QTcpSocket>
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
// DATA, the message, QUIT, each answered by one reply. The result is true when
// the connection was made and every step got its success code (220, 250,
// 250, 250 or 251, 354, 250, 221); any other reply fails the mail, though the
// conversation still runs through to QUIT (after a refused DATA without the
// message, which the server would read as commands). Every wait is bounded: each reply
// by the wait, the whole conversation by deadlineFactor waits, and a reply line
// or a reply by the reader's limits (a server that floods fails at once).
class smtp : public QObject
{
    Q_OBJECT
public:
    static constexpr int minimumWaitSeconds = 10;
    // A longer wait (only an edited database holds one) is cut to this, so
    // that the deadline stays a valid number of milliseconds.
    static constexpr int maximumWaitSeconds = 24 * 60 * 60;
    static constexpr int deadlineFactor = 3;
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
    void setLocalHostName(const QString &name) { m_localHostName = name; }

    // Starts the conversation; done receives the result once the socket is
    // closed, and is not called when this mailer is destroyed first. A port of 0
    // means 25 (and port is set to 25); a port in the server text wins.
    void sendEmail(const QString &smtpServer, const QString &mTo, const QString &mFrom,
        const QString &mSubject, const QString &mMsg, qint16 &port, std::function<void(bool)> done);

    // The message as it goes over the wire after DATA, final "." line included.
    QByteArray buildMessage(const QString &mTo, const QString &mFrom, const QString &mSubject,
        const QString &mMsg) const;

    // Why the last mail failed: the first step that went wrong and what the
    // server said (or why nothing came); empty when it went out.
    QString failure() const { return m_failure; }

    // Shared with the data-arrival handler: a reply is awaited, the last reply
    // and its code (0 when its first word is not a number).
    bool wWaiting = false;
    QString winsockData;
    qint16 winsockResponseCode = 0;

    QTcpSocket &Winsock1() { return m_socket; }

    // The step whose reply is awaited (or was when the conversation ended):
    // "greeting", "HELO", "MAIL FROM", "RCPT TO", "DATA", "message", "QUIT".
    QString currentStep() const { return m_step == Step::Done ? m_stepName : stepName(); }

Q_SIGNALS:
    // A step's whole reply came. The mailer must not be destroyed from here.
    void replyReceived(const QString &step, const QString &reply);

private:
    // The conversation's steps, in order; each but Connecting and Done awaits one reply.
    enum class Step { Connecting, Greeting, Helo, MailFrom, RcptTo, Data, Message, Quit, Done };

    void onConnected();
    void onSocketError();
    void dataArrival();
    void replyComplete();
    void sendCommand(const QByteArray &text);
    void noteFailure(const QString &reason);
    void end(bool result);
    QString stepName() const;

    const Clock &m_clock;
    QTcpSocket m_socket;
    QTimer m_wait;
    QTimer m_deadline;
    int m_waitMs = minimumWaitSeconds * 1000;
    QString m_homePageUrl;
    QString m_localHostName;
    QString m_server; // host:port, for the failure text
    QList<QByteArray> m_commands; // what each step after the greeting sends
    Step m_step = Step::Done;
    QString m_stepName; // of the step the conversation ended in
    SmtpReplyReader m_reader;
    QString m_failure;
    bool m_result = true;
    std::function<void(bool)> m_done;
};

} // namespace sentrel
