/*
 * Drives an SmtpServer from real sockets and checks both what goes over the wire and what the
 * server recorded. Server and clients live on one thread and depend on its event loop, so nothing
 * moves except while a QSignalSpy waits. Client wraps this: its sends only queue bytes, and its
 * waits and reply() run the loop that lets the server read and answer. Each test sets up the
 * server, has its client connect and takes the greeting before going on, since a greeting left
 * unread would be returned as the answer to the first command.
 */
#include "support/smtp_server.h"
#include "support/wait.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QSslSocket>

#include <gtest/gtest.h>

namespace sentrel::test {
namespace {


// A socket speaking to the server a line at a time, in the clear or over TLS.
class Client
{
public:
    enum class Start { Plain, Tls };

    explicit Client(quint16 port, Start start = Start::Plain)
    {
        // The test certificate is the one trusted authority, for the name "localhost".
        QSslConfiguration configuration = socket.sslConfiguration();
        configuration.setCaCertificates({testCertificate().certificate});
        // The configuration above is a copy, so the changed authority list counts only once it is
        // set back, and that has to come before any handshake starts.
        socket.setSslConfiguration(configuration);
        socket.setPeerVerifyName(QStringLiteral("localhost"));
        if (start == Start::Tls)
            socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
        else
            socket.connectToHost(QHostAddress::LocalHost, port);
    }

    // Starts TLS on the open connection (after a 220 to STARTTLS) and waits for it.
    bool startTls()
    {
        // This call only begins the handshake, which then proceeds in the event loop during the
        // wait.
        socket.startClientEncryption();
        return waitEncrypted();
    }

    // The state is tested before waiting because the signal may have fired before this spy
    // existed, and it would not come a second time. The two waits below follow the same pattern.
    bool waitEncrypted()
    {
        QSignalSpy encrypted(&socket, &QSslSocket::encrypted);
        return socket.isEncrypted() || encrypted.wait(waitMs);
    }

    bool waitConnected()
    {
        QSignalSpy connected(&socket, &QTcpSocket::connected);
        return socket.state() == QAbstractSocket::ConnectedState || connected.wait(waitMs);
    }

    bool waitDisconnected()
    {
        QSignalSpy disconnected(&socket, &QTcpSocket::disconnected);
        return socket.state() == QAbstractSocket::UnconnectedState || disconnected.wait(waitMs);
    }

    void send(const QByteArray &bytes) { socket.write(bytes); }

    // The next complete reply (up to a line with a space after its code); empty if none came.
    QByteArray reply()
    {
        // One deadline covers all rounds of the loop, so a reply that trickles in cannot extend
        // the wait with each piece.
        QDeadlineTimer deadline(waitMs);
        for (;;) {
            QSignalSpy readable(&socket, &QTcpSocket::readyRead);
            // Reads before waiting: bytes that arrived earlier have already given their signal,
            // and this round's spy would miss it.
            buffer += socket.readAll();
            qsizetype pos = 0;
            for (qsizetype end; (end = buffer.indexOf("\r\n", pos)) >= 0; pos = end + 2) {
                // The length test keeps the index inside the line. For "250-fixture\r\n250 OK\r\n"
                // the first line ends at 11 and has '-' at 3, so pos moves to 13; the second ends
                // at 19 and has ' ' at 16, so the first 21 bytes are returned.
                if (end - pos >= 4 && buffer[pos + 3] == ' ') {
                    const QByteArray answer = buffer.left(end + 2);
                    // Bytes after this reply stay in the buffer for the next call.
                    buffer.remove(0, end + 2);
                    return answer;
                }
            }
            // On a timeout an unfinished reply also stays in the buffer, and the next call goes on
            // from it.
            if (deadline.hasExpired() || !readable.wait(int(deadline.remainingTime())))
                return {};
        }
    }

    // The line must bring its own CRLF, as nothing is added here.
    QByteArray exchange(const QByteArray &line)
    {
        send(line);
        return reply();
    }

    QSslSocket socket;
    QByteArray buffer;
};

TEST(SmtpServerTest, RecordsAConversationAndItsMail)
{
    SmtpServer server;
    ASSERT_TRUE(server.isListening());
    QSignalSpy mailed(&server, &SmtpServer::mailReceived);
    QSignalSpy closed(&server, &SmtpServer::connectionClosed);
    QSignalSpy commands(&server, &SmtpServer::commandReceived);

    const QByteArray message = "Subject: Site down\r\n"
                               "From: alerts@example.com\r\n"
                               "\r\n"
                               "http://a.example/ is down.\r\n";
    Client client(server.port());
    ASSERT_TRUE(client.waitConnected());
    EXPECT_EQ(client.reply(), "220 fixture ESMTP ready\r\n");
    EXPECT_EQ(client.exchange("EHLO client.example\r\n"), "250 fixture\r\n");
    EXPECT_EQ(client.exchange("MAIL FROM:<alerts@example.com>\r\n"), "250 OK\r\n");
    EXPECT_EQ(client.exchange("RCPT TO:<ops@example.com>\r\n"), "250 OK\r\n");
    EXPECT_EQ(client.exchange("RCPT TO:<boss@example.com>\r\n"), "250 OK\r\n");
    EXPECT_TRUE(client.exchange("DATA\r\n").startsWith("354 "));
    // The message ends in CRLF, which puts the closing "." on a line of its own.
    EXPECT_EQ(client.exchange(message + ".\r\n"), "250 OK\r\n");
    EXPECT_TRUE(client.exchange("QUIT\r\n").startsWith("221 "));
    // The client hangs up within the grace time after QUIT, which is why closedByServer is
    // expected to be false below.
    client.socket.disconnectFromHost();
    ASSERT_TRUE(closed.count() > 0 || closed.wait(waitMs));

    EXPECT_EQ(server.received(),
        "EHLO client.example\r\nMAIL FROM:<alerts@example.com>\r\nRCPT TO:<ops@example.com>\r\n"
        "RCPT TO:<boss@example.com>\r\nDATA\r\n"
            + message + ".\r\nQUIT\r\n");
    EXPECT_TRUE(server.sent().startsWith("220 fixture ESMTP ready\r\n250 fixture\r\n"));
    EXPECT_EQ(server.connectionCount(), 1);
    const SmtpConnectionRecord record = server.connections().value(0);
    EXPECT_FALSE(record.open);
    EXPECT_FALSE(record.closedByServer);
    // EHLO, MAIL, two RCPT, DATA and QUIT make six; the message lines do not count.
    EXPECT_EQ(record.commands.size(), 6);
    EXPECT_EQ(commands.count(), 6);

    EXPECT_EQ(mailed.count(), 1);
    ASSERT_EQ(server.mails().size(), 1);
    const SmtpMail mail = server.lastMail();
    EXPECT_EQ(mail.mailFrom, "alerts@example.com");
    EXPECT_EQ(mail.rcptTo, QList<QByteArray>({"ops@example.com", "boss@example.com"}));
    EXPECT_EQ(mail.data, message);
    EXPECT_EQ(mail.header("subject"), "Site down");
    EXPECT_EQ(mail.body(), "http://a.example/ is down.\r\n");
    EXPECT_EQ(mail.connection, 1);
}

TEST(SmtpServerTest, AnswersAsScripted)
{
    SmtpServer server;
    server.setReply("MAIL", "503 5.5.1 Send HELO first\r\n");
    Client client(server.port());
    ASSERT_TRUE(client.waitConnected());
    EXPECT_EQ(client.reply(), "220 fixture ESMTP ready\r\n");
    EXPECT_EQ(client.exchange("MAIL FROM:<a@example.com>\r\n"), "503 5.5.1 Send HELO first\r\n");
    EXPECT_TRUE(client.exchange("XYZZY\r\n").startsWith("500 "));
}

TEST(SmtpServerTest, SplitsRepliesInTwoWrites)
{
    SmtpServer server;
    server.setSplitReplies(true);
    Client client(server.port());
    // The spy can be made after the client because the connection is only completed inside the
    // first wait.
    QSignalSpy readable(&client.socket, &QTcpSocket::readyRead);
    ASSERT_TRUE(readable.wait(waitMs));
    // Reads the socket directly, since reply() would join the two parts and hide the split.
    EXPECT_EQ(client.socket.readAll(), "22");
    ASSERT_TRUE(readable.wait(waitMs));
    EXPECT_EQ(client.socket.readAll(), "0 fixture ESMTP ready\r\n");
}

TEST(SmtpServerTest, SilentServerNeverAnswers)
{
    SmtpServer server;
    server.setSilent(true);
    QSignalSpy commands(&server, &SmtpServer::commandReceived);
    Client client(server.port());
    ASSERT_TRUE(client.waitConnected());
    client.send("EHLO client.example\r\n");
    QSignalSpy readable(&client.socket, &QTcpSocket::readyRead);
    // The wait has to run out in full; meanwhile the loop also lets the server read the line that
    // is checked below.
    EXPECT_FALSE(readable.wait(300));
    EXPECT_EQ(client.socket.bytesAvailable(), 0);
    EXPECT_EQ(server.received(), "EHLO client.example\r\n");
    EXPECT_EQ(commands.count(), 1);
}

TEST(SmtpServerTest, UndoesDotStuffing)
{
    SmtpServer server;
    Client client(server.port());
    ASSERT_TRUE(client.waitConnected());
    client.reply();
    client.exchange("HELO client.example\r\n");
    client.exchange("MAIL FROM:<a@example.com>\r\n");
    client.exchange("RCPT TO:<b@example.com>\r\n");
    client.exchange("DATA\r\n");
    // Covers three cases at once: a bare LF that must be kept, a stuffed line that loses one dot
    // in data but not in rawData, and the lone "." that belongs to neither.
    EXPECT_EQ(client.exchange("a bare line\n..x\r\n.\r\n"), "250 OK\r\n");
    ASSERT_EQ(server.mails().size(), 1);
    EXPECT_EQ(server.lastMail().data, "a bare line\n.x\r\n");
    EXPECT_EQ(server.lastMail().rawData, "a bare line\n..x\r\n");
}

TEST(SmtpServerTest, HangsUpAfterQuit)
{
    SmtpServer server;
    server.setQuitGraceMs(100);
    Client idle(server.port());
    ASSERT_TRUE(idle.waitConnected());
    idle.reply();
    EXPECT_TRUE(idle.exchange("QUIT\r\n").startsWith("221 "));
    EXPECT_TRUE(idle.waitDisconnected());
    EXPECT_TRUE(server.connections().value(0).closedByServer);

    server.setCloseAfterQuit(true);
    // The long grace time keeps the idle timer from being what ends this second connection
    // promptly.
    server.setQuitGraceMs(60000);
    Client prompt(server.port());
    ASSERT_TRUE(prompt.waitConnected());
    prompt.reply();
    EXPECT_TRUE(prompt.exchange("QUIT\r\n").startsWith("221 "));
    EXPECT_TRUE(prompt.waitDisconnected());
}

TEST(SmtpServerTest, HangsUpAfterTheMessage)
{
    SmtpServer server;
    server.setCloseAfterMessage(true);
    Client client(server.port());
    ASSERT_TRUE(client.waitConnected());
    client.reply();
    client.exchange("MAIL FROM:<a@example.org>\r\n");
    client.exchange("RCPT TO:<b@example.org>\r\n");
    EXPECT_TRUE(client.exchange("DATA\r\n").startsWith("354 "));
    EXPECT_EQ(client.exchange("hello\r\n.\r\n"), "250 OK\r\n");
    EXPECT_TRUE(client.waitDisconnected());
    EXPECT_TRUE(server.connections().value(0).closedByServer);
    EXPECT_EQ(server.mails().size(), 1);
}

TEST(SmtpServerTest, HangsUpAfterTheGreeting)
{
    SmtpServer server;
    server.setGreeting("554 5.3.2 Not now\r\n");
    server.setCloseAfterGreeting(true);
    Client client(server.port());
    ASSERT_TRUE(client.waitConnected());
    EXPECT_TRUE(client.waitDisconnected());
    // Data received before the disconnect can still be read from the socket afterwards.
    EXPECT_EQ(client.socket.readAll(), "554 5.3.2 Not now\r\n");
    EXPECT_TRUE(server.connections().value(0).closedByServer);
}

TEST(SmtpServerTest, StartTlsThenAuthLoginAndAWrongPassword)
{
    SmtpServer server;
    server.setTls(SmtpServer::Tls::StartTls);
    server.setAuth("mailer", "s3cret");
    server.setEightBitMime(true);
    Client client(server.port());
    ASSERT_TRUE(client.waitConnected());
    client.reply();
    EXPECT_EQ(client.exchange("EHLO client.example\r\n"),
        "250-fixture\r\n250-8BITMIME\r\n250-STARTTLS\r\n250 AUTH PLAIN LOGIN\r\n");
    EXPECT_TRUE(client.exchange("STARTTLS\r\n").startsWith("220 "));
    ASSERT_TRUE(client.startTls()) << client.socket.errorString().toStdString();
    // The extensions are asked for again because the offer changes with encryption; AUTH is now
    // the last line and so takes the space after its code.
    EXPECT_EQ(client.exchange("EHLO client.example\r\n"),
        "250-fixture\r\n250-8BITMIME\r\n250 AUTH PLAIN LOGIN\r\n")
        << "no STARTTLS once encrypted";
    EXPECT_EQ(client.exchange("AUTH LOGIN\r\n"), "334 VXNlcm5hbWU6\r\n");
    EXPECT_EQ(client.exchange("bWFpbGVy\r\n"), "334 UGFzc3dvcmQ6\r\n");
    EXPECT_TRUE(client.exchange("d3Jvbmc=\r\n").startsWith("535 ")); // "wrong"
    // The failed attempt leaves the connection usable. This time the user name comes with the
    // command, so a single 334 follows, for the password.
    EXPECT_TRUE(client.exchange("AUTH LOGIN bWFpbGVy\r\n").startsWith("334 "));
    EXPECT_TRUE(client.exchange("czNjcmV0\r\n").startsWith("235 ")); // "s3cret"

    const SmtpConnectionRecord record = server.connections().value(0);
    EXPECT_TRUE(record.encrypted);
    EXPECT_EQ(record.authenticatedAs, "mailer");
    // The clear part stops at the STARTTLS line, so the later EHLO and the AUTH lines appear in
    // received only.
    EXPECT_EQ(record.receivedInClear, "EHLO client.example\r\nSTARTTLS\r\n");
    EXPECT_TRUE(record.received.endsWith("czNjcmV0\r\n"));
}

TEST(SmtpServerTest, ImplicitTlsGreetsOverTlsAndTakesAuthPlain)
{
    SmtpServer server;
    server.setTls(SmtpServer::Tls::Implicit);
    server.setAuth("mailer", "s3cret", "PLAIN");
    Client client(server.port(), Client::Start::Tls);
    ASSERT_TRUE(client.waitEncrypted()) << client.socket.errorString().toStdString();
    EXPECT_EQ(client.reply(), "220 fixture ESMTP ready\r\n");
    EXPECT_EQ(client.exchange("EHLO client.example\r\n"), "250-fixture\r\n250 AUTH PLAIN\r\n");
    EXPECT_TRUE(client.exchange("AUTH LOGIN\r\n").startsWith("504 ")) << "not offered";
    // The length is given because the text starts with a NUL, at which a plain C string would end:
    // 1 + 6 + 1 + 5 = 13 bytes, and 14 for the longer password below.
    const QByteArray wrong = QByteArray("\0mailer\0wrong", 13).toBase64();
    EXPECT_TRUE(client.exchange("AUTH PLAIN " + wrong + "\r\n").startsWith("535 "));
    // The shortest line that reply() accepts as final: three digits and the space, exactly four
    // characters.
    EXPECT_EQ(client.exchange("AUTH PLAIN\r\n"), "334 \r\n");
    const QByteArray right = QByteArray("\0mailer\0s3cret", 14).toBase64();
    EXPECT_TRUE(client.exchange(right + "\r\n").startsWith("235 "));
    // TLS starts with the first byte, so no SMTP line can have come in the clear.
    EXPECT_TRUE(server.connections().value(0).receivedInClear.isEmpty());
}

} // namespace
} // namespace sentrel::test
