// The test mail of Setup and --send-test-mail: what it sends and how it tells
// the outcome, against the test SMTP server.
#include "alert_test_support.h"
#include "alerts/local_machine.h"
#include "alerts/test_mail.h"
#include "base/clock.h"
#include "base/timestamp.h"
#include "support/refused_port.h"
#include "support/smtp_server.h"
#include "support/test_certificate.h"

#include <gtest/gtest.h>

#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace sentrel::test {
namespace {

// Sends test mails through TestMail to a test SMTP server and checks the outcome, its text and the
// progress told on the way. A test sets up the server and, where needed, the `account` field, then
// calls send(), which blocks until the outcome callback has run. The account is read at each send,
// so a test can change it between two mails. The failure texts open with the step that failed,
// such as "RCPT TO: ", and the tests rely on that form.
class TestMailTest : public ::testing::Test
{
protected:
    TestMailTest() { EXPECT_TRUE(server.isListening()); }

    QString fixtureServer() const { return u"127.0.0.1:"_s + QString::number(server.port()); }

    TestMailOutcome send(const QString &mailServer, const QString &from = u"me@example.com"_s)
    {
        // Empty until the callback has run, which tells "no outcome yet" from an outcome that
        // reports a failure.
        std::optional<TestMailOutcome> outcome;
        // The 10 is the limit in seconds that the progress and failure texts below name.
        mail.send(mailServer, account, from, u"ops@example.org"_s, 10,
            u"http://home.example/coding"_s, [&](const TestMailOutcome &o) { outcome = o; });
        EXPECT_TRUE(waitUntil([&] { return outcome.has_value(); })) << "no outcome came";
        // If nothing came, the tests get a failed outcome with a text that none of them expects,
        // instead of reading an empty optional.
        return outcome.value_or(TestMailOutcome{false, u"<none>"_s, {}});
    }

    SmtpServer server;
    // Stands still, so the time in the mail's body can be compared exactly. It is declared before
    // `mail`, which is built from it.
    ManualClock clock{utcAt(u"2026-03-10 10:00:30"_s)};
    TestMail mail{clock};
    MailAccount account; // the plain conversation
};

TEST_F(TestMailTest, SentMailNamesTheProgramTheMachineAndTheTime)
{
    const TestMailOutcome outcome = send(fixtureServer());

    EXPECT_TRUE(outcome.sent) << outcome.text.toStdString();
    EXPECT_EQ(outcome.text, u"250 OK"_s);
    ASSERT_EQ(server.mails().size(), 1);
    const SmtpMail got = server.lastMail();
    EXPECT_EQ(got.mailFrom, "me@example.com");
    EXPECT_EQ(got.rcptTo, QList<QByteArray>{"ops@example.org"});
    EXPECT_EQ(got.header("Subject"), "Sentrel test mail");
    const QString body = QString::fromUtf8(got.body());
    for (const QString &part :
        {u"Sentrel"_s, localHostName(), timestamp::toGeneralText(clock.nowUtc())})
        EXPECT_TRUE(body.contains(part)) << part.toStdString() << " in " << body.toStdString();
}

// One point at which the server says no. `verb` and `step` differ because the server matches the
// bare command word, "MAIL", while the outcome names the step as "MAIL FROM".
struct RefusalCase
{
    const char *name;
    const char *verb; // whose reply the server refuses with
    const char *reply;
    const char *step; // as the outcome names it
};

void PrintTo(const RefusalCase &c, std::ostream *os)
{
    *os << c.name;
}

class TestMailRefusalTest : public TestMailTest, public ::testing::WithParamInterface<RefusalCase>
{
};

TEST_P(TestMailRefusalTest, NamesTheStepAndTheServersReply)
{
    const RefusalCase &c = GetParam();
    // The greeting answers no command, so it has a setter of its own; "greeting" in `verb` is just
    // the mark for that.
    if (QByteArray(c.verb) == "greeting")
        server.setGreeting(c.reply);
    else
        server.setReply(c.verb, c.reply);

    const TestMailOutcome outcome = send(fixtureServer());

    EXPECT_FALSE(outcome.sent);
    // trimmed() takes off the CRLF, so the Recipient row expects "RCPT TO: 550 5.1.1 no such
    // mailbox".
    EXPECT_EQ(outcome.text,
        QString::fromLatin1(c.step) + u": "_s + QString::fromLatin1(c.reply).trimmed());
}

// The rows follow the order of the conversation. RecipientLater has a 4xx code, for a passing
// trouble, and must be told like the 5xx ones. EndOfData stands for the reply after the mail's
// text, which the outcome calls "message".
INSTANTIATE_TEST_SUITE_P(Steps, TestMailRefusalTest,
    ::testing::Values(RefusalCase{"Greeting", "greeting", "554 not for you\r\n", "greeting"},
        RefusalCase{"Helo", "HELO", "501 who are you\r\n", "HELO"},
        RefusalCase{"Sender", "MAIL", "553 sender refused\r\n", "MAIL FROM"},
        RefusalCase{"Recipient", "RCPT", "550 5.1.1 no such mailbox\r\n", "RCPT TO"},
        RefusalCase{"RecipientLater", "RCPT", "451 try again later\r\n", "RCPT TO"},
        RefusalCase{"Data", "DATA", "554 no data today\r\n", "DATA"},
        RefusalCase{"Message", SmtpServer::EndOfData, "552 message too big\r\n", "message"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(TestMailTest, ANetworkErrorIsToldWithTheServer)
{
    const RefusedPort refusedPort;
    const QString refusing = refusedPort.hostAndPort();
    const TestMailOutcome refused = send(refusing);
    EXPECT_FALSE(refused.sent);
    EXPECT_TRUE(refused.text.startsWith(u"connecting to "_s + refusing + u": "_s))
        << refused.text.toStdString();
    // The rest of the wording is left open; only the reason has to be in it, in either case.
    EXPECT_TRUE(refused.text.contains(u"refused"_s, Qt::CaseInsensitive))
        << refused.text.toStdString();

    // The greeting still arrives, so the failure belongs to the next step, HELO, and not to
    // connecting.
    server.setCloseAfterGreeting(true);
    const TestMailOutcome hungUp = send(fixtureServer());
    EXPECT_FALSE(hungUp.sent);
    EXPECT_TRUE(hungUp.text.startsWith(u"HELO: "_s)) << hungUp.text.toStdString();
}

// A server that takes the connection and says nothing: the wait is shown as it
// goes, and the outcome says the connection was made but no greeting came.
TEST_F(TestMailTest, ASilentServerIsToldAsConnectedWithoutAGreeting)
{
    server.setSilent(true);
    QStringList progress;
    QObject::connect(
        &mail, &TestMail::progress, &mail, [&progress](const QString &text) { progress << text; });

    const TestMailOutcome outcome = send(fixtureServer());

    EXPECT_FALSE(outcome.sent);
    EXPECT_EQ(outcome.text,
        u"greeting: connected to %1, but the server sent no greeting within 10 seconds: check "
        "the server and its port (a server on port 465 wants TLS)"_s.arg(fixtureServer()));
    // The list ends with the greeting: HELO must not be sent, or awaited, before the server has
    // spoken.
    EXPECT_EQ(progress,
        (QStringList{u"Connecting to %1 (up to 10 seconds) ..."_s.arg(fixtureServer()),
            u"Waiting for the server's greeting (up to 10 seconds) ..."_s}));
}

TEST_F(TestMailTest, EachStepIsShownAsItIsAwaited)
{
    QStringList progress;
    QObject::connect(
        &mail, &TestMail::progress, &mail, [&progress](const QString &text) { progress << text; });

    EXPECT_TRUE(send(fixtureServer()).sent);

    QStringList expected{u"Connecting to %1 (up to 10 seconds) ..."_s.arg(fixtureServer()),
        u"Waiting for the server's greeting (up to 10 seconds) ..."_s};
    // QUIT is awaited like the others, so a mail that was sent shows eight texts: two for
    // connecting and greeting, six from here.
    for (const char *step : {"HELO", "MAIL FROM", "RCPT TO", "DATA", "message", "QUIT"})
        expected << u"Waiting for the reply to %1 (up to 10 seconds) ..."_s.arg(
            QLatin1String(step));
    // Compares the whole list, so a text that is missing, repeated or out of order fails the test.
    EXPECT_EQ(progress, expected);
}

TEST_F(TestMailTest, MissingSettingsAreToldWithoutAConnection)
{
    EXPECT_EQ(send(QString()).text, u"settings: no mail server (SMTP) is set"_s);
    EXPECT_EQ(send(fixtureServer(), QString()).text, u"settings: no sender (Email) is set"_s);
    // Counted after both sends: the second had a usable server, but the missing sender must stop
    // it before it connects.
    EXPECT_EQ(server.connectionCount(), 0);
}

// Over TLS with a login the test mail goes as the alerts go; a certificate
// that fails verification comes back with its fingerprint, to be trusted.
TEST_F(TestMailTest, GoesOverTlsAndOffersAnUntrustedCertificatesFingerprint)
{
    server.setTls(SmtpServer::Tls::StartTls);
    server.setAuth("me", "app-pass");
    // The last field, the trusted fingerprint, is left empty, so the first mail has to be refused.
    account = {MailSecurity::StartTls, u"me"_s, u"app-pass"_s, {}};

    const TestMailOutcome refused = send(fixtureServer());
    EXPECT_FALSE(refused.sent);
    const QString fingerprint = refused.untrustedFingerprint;
    // The outcome shows the fingerprint as "AB:01:..."; without colons and in small letters it
    // must equal the plain hex digits.
    EXPECT_EQ(fingerprint.toLatin1().replace(':', "").toLower(), testCertificate().sha256Hex());
    EXPECT_TRUE(refused.text.contains(fingerprint)) << refused.text.toStdString();
    EXPECT_FALSE(refused.text.contains(u"app-pass"_s));

    // Handed back exactly as the outcome gave it, since that is what a user would accept.
    account.trustedCertificate = fingerprint;
    const TestMailOutcome sent = send(fixtureServer());
    EXPECT_TRUE(sent.sent) << sent.text.toStdString();
    EXPECT_EQ(sent.untrustedFingerprint, QString());
    // Index 1 is the second mail's connection; the refused one is at 0.
    EXPECT_EQ(server.connections().value(1).authenticatedAs, "me");

    // The account still asks for STARTTLS, so a server that stops offering it must fail the mail,
    // even though an earlier one went through.
    server.setTls(SmtpServer::Tls::None);
    const TestMailOutcome plain = send(fixtureServer());
    EXPECT_FALSE(plain.sent);
    EXPECT_TRUE(plain.text.startsWith(u"STARTTLS: the server does not offer STARTTLS"_s))
        << plain.text.toStdString();
}

} // namespace
} // namespace sentrel::test
