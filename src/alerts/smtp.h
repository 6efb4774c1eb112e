#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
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

// Sends one plain-text mail through an SMTP server: greeting, HELO, MAIL FROM,
// RCPT TO, DATA, the message, QUIT, each answered by one reply. The result is
// true when the connection was made and no reply had a code of 500 or more; a
// failing command does not end the conversation early. Every wait is bounded.
class smtp : public QObject
{
    Q_OBJECT
public:
    static constexpr int minimumWaitSeconds = 10;

    explicit smtp(const Clock &clock, QObject *parent = nullptr);
    ~smtp() override;

    void setWaitSeconds(int seconds);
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

    // Shared with the data-arrival handler: a reply is awaited, the last reply
    // and its code (0 when its first word is not a number).
    bool wWaiting = false;
    QString winsockData;
    qint16 winsockResponseCode = 0;

    QTcpSocket &Winsock1() { return m_socket; }

    // The step whose reply is awaited (or was when the conversation ended):
    // "greeting", "HELO", "MAIL FROM", "RCPT TO", "DATA", "message", "QUIT".
    QString currentStep() const;

Q_SIGNALS:
    // A step's whole reply came. The mailer must not be destroyed from here.
    void replyReceived(const QString &step, const QString &reply);

private:
    void onConnected();
    void onSocketError();
    void dataArrival();
    void replyComplete();
    void sendCommand(const QByteArray &text);
    void end(bool result);

    const Clock &m_clock;
    QTcpSocket m_socket;
    QTimer m_wait;
    int m_waitSeconds = minimumWaitSeconds;
    QString m_homePageUrl;
    QString m_localHostName;
    QList<QByteArray> m_commands; // HELO, then the five commands
    QStringList m_steps; // the name of each command
    int m_nextCommand = -1; // -1 while the greeting is awaited
    QByteArray m_buffer;
    bool m_result = true;
    bool m_active = false;
    std::function<void(bool)> m_done;
};

} // namespace sentrel
