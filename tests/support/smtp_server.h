#pragma once

#include "support/test_certificate.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>

class QTcpServer;

namespace sentrel::test {

// One message as the server took it after DATA.
struct SmtpMail
{
    QByteArray mailFrom; // the address of MAIL FROM, without "<>" and parameters
    QList<QByteArray> rcptTo; // the addresses of the RCPT TO commands, in the order sent
    // The message as sent between the 354 reply and the line holding only ".", with the
    // dot-stuffing undone ("..x" is ".x"); line ends are kept as sent.
    QByteArray data;
    QByteArray rawData; // the same bytes with the dot-stuffing left in
    int connection = 0; // which connection it came on, counting from 1 per server

    // The header lines: data up to its first empty line (that line left out).
    QByteArray headers() const;
    // What follows the first empty line; empty when there is none.
    QByteArray body() const;
    // The value of the first header of that name (compared without case), folded lines
    // joined, trimmed; empty when there is none.
    QByteArray header(const QByteArray &name) const;
};

// One client connection as the server saw it.
struct SmtpConnectionRecord
{
    int id = 0; // counting from 1 per server
    QByteArray received; // every byte the client sent, exactly, in order (decrypted)
    QByteArray receivedInClear; // the part of received that came before TLS began
    QByteArray sent; // every byte the server wrote (before encryption)
    QList<QByteArray> commands; // the command lines, without their line ends (no message data)
    bool open = true; // the connection has not ended yet
    bool closedByServer = false; // the server hung up first
    bool encrypted = false; // the TLS handshake completed
    QByteArray authenticatedAs; // the user name of a successful AUTH; empty without one
};

// A real SMTP server on 127.0.0.1 for tests. It listens on a free port from construction and
// serves on the event loop of the thread that made it (no threads, no blocking waits). Every
// connection is recorded, and the replies can be scripted.
//
// At first it greets with "220 fixture ESMTP ready", then reads lines (ending in CRLF, or in a
// bare LF) and answers each command line by its verb (the first word, compared without case):
//   HELO, EHLO            250 fixture
//   MAIL FROM:<a>         250 OK, and starts a new message from a
//   RCPT TO:<b>           250 OK, and adds b to the recipients
//   DATA                  354, then takes every line up to one holding only "." as the
//                         message, and answers that line with 250 OK
//   RSET                  250 OK, and forgets the message begun
//   NOOP                  250 OK
//   QUIT                  221, then waits for the client to hang up; after quitGraceMs()
//                         (2 s at first) without a byte from the client it hangs up itself
//   anything else         500
// After QUIT the server answers nothing more.
//
// TLS and authentication are off at first (see setTls() and setAuth()). With any of them on,
// EHLO is answered in several lines, "250-fixture", then one line for each extension offered
// (8BITMIME, STARTTLS while the connection is not encrypted, "AUTH PLAIN LOGIN"), the last
// with "250 " instead of "250-":
//   STARTTLS              220, then the TLS handshake with certificate() on the same
//                         connection (lines the client sent after STARTTLS are dropped)
//   AUTH PLAIN [resp]     235 for the user name and password of setAuth(), else 535; without
//                         an initial response it asks for one with "334 "
//   AUTH LOGIN            334 asking for the user name, 334 for the password, then 235 or 535
//   AUTH of a mechanism   504
//   not offered
class SmtpServer : public QObject
{
    Q_OBJECT

public:
    using Mail = SmtpMail;

    // The verb setReply() takes for the reply to the end of the message data.
    static constexpr const char *EndOfData = ".";

    explicit SmtpServer(QObject *parent = nullptr);
    ~SmtpServer() override;

    bool isListening() const;
    quint16 port() const;

    // The script; each setting takes effect from the next reply sent.
    //
    // What a command verb (e.g. "MAIL") is answered with, sent as given: it must hold its own
    // CRLF line ends, and may be several lines. An empty reply means no answer to that
    // command. For DATA, a reply that does not start with "354" leaves the server reading
    // commands. EndOfData names the reply to the end of a message; the message is recorded
    // whatever that reply says.
    void setReply(const QByteArray &verb, const QByteArray &reply);
    void clearReplies(); // back to the built-in replies
    void setGreeting(const QByteArray &greeting); // sent as given, e.g. "554 go away\r\n"
    // Accepts connections and records what comes, but never writes a byte.
    void setSilent(bool on);
    // Every reply (the greeting too) goes out in two writes splitGapMs() apart: its first two
    // bytes, then the rest ("25", then "0 OK\r\n").
    void setSplitReplies(bool on);
    void setSplitGapMs(int ms); // 50 ms at first
    // Every reply (the greeting too) goes out this long after it is due (0 at first).
    void setReplyDelayMs(int ms);
    // HELO, EHLO and MAIL are answered in three lines, "250-fixture", "250-SIZE 1000" and
    // "250 OK" (replies set with setReply() stay as set).
    void setMultiLineReplies(bool on);
    // Hangs up once the greeting is out.
    void setCloseAfterGreeting(bool on);
    // Hangs up as soon as the 221 reply to QUIT is out, instead of waiting for the client.
    void setCloseAfterQuit(bool on);
    // Hangs up as soon as the reply to the end of a message is out, before any QUIT.
    void setCloseAfterMessage(bool on);
    // How long after QUIT an idle client is waited for before the server hangs up.
    void setQuitGraceMs(int ms);
    int quitGraceMs() const { return m_quitGraceMs; }

    enum class Tls {
        None, // plain SMTP only
        StartTls, // EHLO offers STARTTLS, which upgrades the connection
        Implicit, // every connection is TLS from its first byte; the greeting follows it
    };
    // For connections accepted from now on.
    void setTls(Tls mode);
    // The certificate and key the server shows (testCertificate() at first).
    void setCertificate(const TestCertificate &certificate);
    // EHLO offers AUTH with these mechanisms (of "PLAIN" and "LOGIN"), which take this user
    // name and password; any other password is answered "535 5.7.8 ...". The server offers and
    // takes AUTH before TLS as well, so that tests can catch a client that sends a password in
    // the clear.
    void setAuth(const QByteArray &userName, const QByteArray &password,
        const QByteArray &mechanisms = "PLAIN LOGIN");
    // EHLO offers 8BITMIME.
    void setEightBitMime(bool on);

    int connectionCount() const { return int(m_records.size()); } // connections accepted
    QList<SmtpConnectionRecord> connections() const { return m_records; } // in accept order
    // The bytes the last connection received and sent so far; empty before one.
    QByteArray received() const;
    QByteArray sent() const;
    QList<SmtpMail> mails() const { return m_mails; } // complete messages, in arrival order
    SmtpMail lastMail() const; // empty when none came

Q_SIGNALS:
    // A command line came (without its line end); message data lines are not commands.
    void commandReceived(const QByteArray &line);
    // A message was taken in full; it is in mails() already.
    void mailReceived();
    // A client connection ended, whoever hung up.
    void connectionClosed();

private:
    class Connection;

    void acceptConnections();
    void forgetConnection(Connection *connection);

    QTcpServer *m_listener = nullptr;
    QList<Connection *> m_connections;
    QList<SmtpConnectionRecord> m_records;
    QList<SmtpMail> m_mails;
    QHash<QByteArray, QByteArray> m_replies; // by upper-case verb
    QByteArray m_greeting = QByteArrayLiteral("220 fixture ESMTP ready\r\n");
    int m_splitGapMs = 50;
    int m_replyDelayMs = 0;
    int m_quitGraceMs = 2000;
    bool m_silent = false;
    bool m_splitReplies = false;
    bool m_multiLineReplies = false;
    bool m_closeAfterGreeting = false;
    bool m_closeAfterQuit = false;
    bool m_closeAfterMessage = false;
    Tls m_tls = Tls::None;
    TestCertificate m_certificate;
    QByteArray m_authUserName;
    QByteArray m_authPassword;
    QByteArray m_authMechanisms; // empty: AUTH is not offered
    bool m_eightBitMime = false;
};

} // namespace sentrel::test
