#pragma once

#include "alerts/mail_security.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace sentrel {

class Clock;
class smtp;

// How a test mail went: sent, with the server's final reply to the message;
// or not, with the step that failed and the server's reply or the network
// error, and what to try where that is known.
struct TestMailOutcome
{
    bool sent = false;
    QString text;
    // The server's certificate that failed verification, for the user to
    // trust by its fingerprint; empty when none did.
    QString untrustedFingerprint;
};

// Sends one test mail through the mail server as the alerts use it, to try the
// settings: a short text naming the program, the machine and the time.
class TestMail : public QObject
{
    Q_OBJECT
public:
    static inline const QString subject = QStringLiteral("Sentrel test mail");

    explicit TestMail(const Clock &clock, QObject *parent = nullptr);
    ~TestMail() override;

    // server is "host", "host:port" or "[v6]:port", reached with the account's
    // security and login; each step waits up to waitSeconds (at least the
    // mailer's minimum), and progress says what is awaited. done is called
    // once, from the event loop, unless this object is destroyed first.
    void send(const QString &server, const MailAccount &account, const QString &from,
        const QString &to, int waitSeconds, const QString &homePageUrl,
        const std::function<void(const TestMailOutcome &)> &done);

Q_SIGNALS:
    // What the mail waits for now, and how long at most: "Connecting to
    // host:port (up to 30 seconds) ...", "Waiting for the reply to RCPT TO
    // (up to 30 seconds) ...".
    void progress(const QString &text);

private:
    void onStep(const QString &step);
    TestMailOutcome outcome(bool mailerResult) const;

    const Clock &m_clock;
    int m_waitSeconds = 0;
    std::unique_ptr<smtp> m_mailer;
    QString m_finalReply; // the reply to the message
};

} // namespace sentrel
