// The mailer with security: STARTTLS, TLS from the first byte, AUTH, the
// server's certificate, and the mail as MIME.
#include "alert_test_support.h"
#include "alerts/mail_security.h"
#include "alerts/smtp.h"
#include "base/clock.h"
#include "support/smtp_server.h"
#include "support/test_certificate.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace sentrel::test {
namespace {

const QString sender = u"alerts@example.com"_s;
const QString recipient = u"ops@example.org"_s;
const QString userName = u"mailer"_s;
const QString password = u"s3cret-app-pass"_s;

// The fingerprint of the test certificate as the mailer shows it: "AB:01:...".
QString shownFingerprint()
{
    const QByteArray hex = testCertificate().sha256Hex().toUpper();
    QStringList pairs;
    // Takes two hex digits at a time, so "AB01" gives "AB" and "01", joined below as "AB:01".
    for (qsizetype i = 0; i < hex.size(); i += 2)
        pairs << QString::fromLatin1(hex.mid(i, 2));
    return pairs.join(u':');
}

class SmtpTlsTest : public ::testing::Test
{
protected:
    SmtpTlsTest()
    {
        // A fixed name lets the tests compare the HELO and EHLO lines byte for byte, whatever
        // machine they run on.
        mailer.setLocalHostName(u"tester.example"_s);
        mailer.setWaitMilliseconds(5000);
    }

    // The test certificate is trusted by its fingerprint, as a user trusts a
    // company server's own certificate.
    static MailAccount account(MailSecurity security, const QString &user = userName,
        const QString &trusted = QString::fromLatin1(testCertificate().sha256Hex()))
    {
        // An empty user drops the password too, so account(security, QString()) is an account
        // without a login.
        return {security, user, user.isEmpty() ? QString() : password, trusted};
    }

    // Sends one mail and blocks until it is over; returns the result the mailer gave its callback.
    // The account is set anew each time, so one test can send with different accounts.
    bool send(const MailAccount &mailAccount, const QString &subject = u"Site down"_s,
        const QString &body = u"http://shop.example/ is down."_s)
    {
        mailer.setAccount(mailAccount);
        // Passed by reference: the mailer writes the default port of the account's security here.
        // The connection still goes to the port in the server text.
        qint16 port = 0;
        // Counted apart from the result, because false alone could mean either a failed mail or no
        // answer yet.
        int calls = 0;
        bool result = false;
        // The callback writes to locals of this function, so the wait for it has to come before
        // the return.
        mailer.sendEmail(u"127.0.0.1:"_s + QString::number(server.port()), recipient, sender,
            subject, body, port, [&](bool ok) {
                ++calls;
                result = ok;
            });
        EXPECT_TRUE(waitUntil([&] { return calls > 0; })) << "no result came";
        // Waits for the server's side to end as well; otherwise a test could read a record that
        // still lacks the closing QUIT. The check for an empty list comes first because
        // constLast() needs an element.
        EXPECT_TRUE(waitUntil([&] {
            const QList<SmtpConnectionRecord> all = server.connections();
            return !all.isEmpty() && !all.constLast().open;
        }));
        return result;
    }

    // The first connection of the test. value(0) gives a default record if there was none, where
    // an index would be out of range. Tests that send more than once read the later connections
    // from the server directly.
    SmtpConnectionRecord record() const { return server.connections().value(0); }

    bool commandSent(const QByteArray &verb) const
    {
        // `commands` is a data member of the temporary record, so the loop keeps the whole record
        // alive. A function returning a reference into it would not.
        for (const QByteArray &command : record().commands) {
            // A case-sensitive prefix match: "MAIL" finds "MAIL FROM:<...>", and "AUTH PLAIN "
            // with its space needs more text after the mechanism.
            if (command.startsWith(verb))
                return true;
        }
        return false;
    }

    // Nothing of the password travelled before TLS, in any form AUTH uses.
    void expectNoSecretInTheClear() const
    {
        const QByteArray clear = record().receivedInClear;
        EXPECT_FALSE(clear.contains("AUTH")) << clear.constData();
        EXPECT_FALSE(clear.contains(password.toUtf8())) << clear.constData();
        // AUTH LOGIN sends the password as base64 on its own.
        EXPECT_FALSE(clear.contains(password.toUtf8().toBase64())) << clear.constData();
        // AUTH PLAIN encodes NUL, user, NUL and password as one block. The 8 bytes before the
        // password are no multiple of 3, so its base64 differs from that of the password alone and
        // needs its own check. The _ba literal keeps the NULs, at which a plain C string would
        // end.
        EXPECT_FALSE(clear.contains(QByteArray("\0mailer\0"_ba + password.toUtf8()).toBase64()))
            << clear.constData();
    }

    // Declared before the mailer, which is built from it; members are destroyed in reverse order,
    // so the mailer goes first.
    ManualClock clock{QDateTime(QDate(2026, 6, 10), QTime(9, 30, 15), QTimeZone::utc())};
    SmtpServer server;
    smtp mailer{clock};
};

struct DeliveryCase
{
    const char *name;
    SmtpServer::Tls serverTls;
    QByteArray mechanisms; // offered by the server; empty: no AUTH
    MailSecurity security;
    QString user;
    QByteArray clearText; // what the client says before TLS
    QByteArray authVerb; // the AUTH command it sends
};

// GoogleTest finds this by argument lookup and prints the case's name instead of the bytes of the
// struct.
void PrintTo(const DeliveryCase &c, std::ostream *os)
{
    *os << c.name;
}

// Takes WithParamInterface rather than TestWithParam, since SmtpTlsTest already derives from
// ::testing::Test.
class SmtpDeliveryTest : public SmtpTlsTest, public ::testing::WithParamInterface<DeliveryCase>
{
};

TEST_P(SmtpDeliveryTest, DeliversAMimeMailOverTls)
{
    const DeliveryCase c = GetParam();
    server.setTls(c.serverTls);
    // Must come before the send, as it decides whether and how the server offers AUTH. In
    // StartTlsWithoutLogin the server offers PLAIN but the account has no user: an offer alone
    // must not start a login.
    if (!c.mechanisms.isEmpty())
        server.setAuth(userName.toUtf8(), password.toUtf8(), c.mechanisms);

    EXPECT_TRUE(send(account(c.security, c.user))) << mailer.failure().toStdString();

    EXPECT_EQ(mailer.failure(), QString());
    EXPECT_TRUE(record().encrypted);
    // Compared as a whole: with STARTTLS just EHLO and STARTTLS may be readable, with TLS from the
    // first byte nothing at all.
    EXPECT_EQ(record().receivedInClear, c.clearText);
    EXPECT_EQ(record().authenticatedAs, c.user.toUtf8());
    // An empty verb is a prefix of any command and would prove nothing, so the row without a login
    // skips this.
    if (!c.authVerb.isEmpty()) {
        EXPECT_TRUE(commandSent(c.authVerb));
    }
    expectNoSecretInTheClear();
    // ASSERT, not EXPECT: the checks below need a mail to look at.
    ASSERT_EQ(server.mails().size(), 1);
    const SmtpMail mail = server.lastMail();
    EXPECT_EQ(mail.mailFrom, sender.toUtf8());
    EXPECT_EQ(mail.header("From"), "<alerts@example.com>");
    EXPECT_EQ(mail.header("To"), "<ops@example.org>");
    EXPECT_EQ(mail.header("Subject"), "Site down");
    EXPECT_EQ(mail.header("MIME-Version"), "1.0");
    EXPECT_EQ(mail.header("Content-Type"), "text/plain; charset=UTF-8");
    // This body is pure ASCII, so no other encoding is needed;
    // TheBodyEncodingFollowsTheServersOffer covers the rest.
    EXPECT_EQ(mail.header("Content-Transfer-Encoding"), "7bit");
    EXPECT_TRUE(
        QDateTime::fromString(QString::fromUtf8(mail.header("Date")), Qt::RFC2822Date).isValid())
        << mail.header("Date").constData();
    EXPECT_TRUE(mail.header("Message-ID").startsWith('<'));
    // The part after the @ is the sender's domain, not the local host name tester.example.
    EXPECT_TRUE(mail.header("Message-ID").endsWith("@example.com>"))
        << mail.header("Message-ID").constData();
    // The body was given without a line end and arrives with CRLF.
    EXPECT_EQ(mail.body(), "http://shop.example/ is down.\r\n");
}

// Where the server offers "PLAIN LOGIN" the mailer is expected to take PLAIN; LOGIN is used when
// it is the sole offer. The names become part of the test names, so they must be unique and hold
// no spaces.
INSTANTIATE_TEST_SUITE_P(Modes, SmtpDeliveryTest,
    ::testing::Values(
        DeliveryCase{"StartTlsAuthPlain", SmtpServer::Tls::StartTls, "PLAIN LOGIN",
            MailSecurity::StartTls, userName, "EHLO tester.example\r\nSTARTTLS\r\n", "AUTH PLAIN "},
        DeliveryCase{"StartTlsAuthLogin", SmtpServer::Tls::StartTls, "LOGIN",
            MailSecurity::StartTls, userName, "EHLO tester.example\r\nSTARTTLS\r\n", "AUTH LOGIN"},
        DeliveryCase{"StartTlsWithoutLogin", SmtpServer::Tls::StartTls, "PLAIN",
            MailSecurity::StartTls, QString(), "EHLO tester.example\r\nSTARTTLS\r\n", {}},
        DeliveryCase{"ImplicitTlsAuthPlain", SmtpServer::Tls::Implicit, "PLAIN", MailSecurity::Tls,
            userName, {}, "AUTH PLAIN "},
        DeliveryCase{"ImplicitTlsAuthLogin", SmtpServer::Tls::Implicit, "LOGIN", MailSecurity::Tls,
            userName, {}, "AUTH LOGIN"}),
    [](const auto &info) { return std::string(info.param.name); });

// A text beyond ASCII goes as 8bit where the server takes 8BITMIME, else as
// quoted-printable; the subject as encoded words either way.
TEST_F(SmtpTlsTest, TheBodyEncodingFollowsTheServersOffer)
{
    server.setTls(SmtpServer::Tls::Implicit);
    const QString subject = u"Caf\u00e9 ist ausgefallen"_s;
    // Holds three things that need care on the wire: characters beyond ASCII, a bare \n, and a
    // line that begins with a dot.
    const QString body = u"Die Seite ist nicht erreichbar \u2013 bitte pr\u00fcfen.\n.Ende"_s;
    for (const bool eightBit : {true, false}) {
        server.setEightBitMime(eightBit);
        ASSERT_TRUE(send(account(MailSecurity::Tls, QString()), subject, body))
            << mailer.failure().toStdString();
        const SmtpMail mail = server.lastMail();
        // Without STARTTLS and without a login, command 0 is EHLO and command 1 is MAIL.
        const QByteArray mailFrom = server.connections().last().commands.value(1);
        EXPECT_EQ(mailFrom,
            eightBit ? "MAIL FROM:<alerts@example.com> BODY=8BITMIME"
                     : "MAIL FROM:<alerts@example.com>");
        EXPECT_EQ(mail.header("Content-Transfer-Encoding"), eightBit ? "8bit" : "quoted-printable");
        EXPECT_EQ(mail.header("Subject"), "=?UTF-8?B?" + subject.toUtf8().toBase64() + "?=");
        // The dash U+2013 is E2 80 93 in UTF-8 and becomes =E2=80=93; the u umlaut is C3 BC and
        // becomes =C3=BC. In both forms \n arrives as CRLF, and the body shows one dot before
        // "Ende", while the raw data checked below has two.
        EXPECT_EQ(mail.body(),
            eightBit ? (body.toUtf8().replace("\n", "\r\n") + "\r\n")
                     : QByteArray("Die Seite ist nicht erreichbar =E2=80=93 bitte pr=C3=BCfen.\r\n"
                                  ".Ende\r\n"));
        EXPECT_TRUE(mail.rawData.contains("\r\n..Ende\r\n")) << "dot-stuffed on the wire";
    }
}

TEST_F(SmtpTlsTest, AWrongPasswordFailsWithTheServersReplyAndSendsNoMail)
{
    server.setTls(SmtpServer::Tls::StartTls);
    server.setAuth(userName.toUtf8(), "another password");

    EXPECT_FALSE(send(account(MailSecurity::StartTls)));

    // The text is built from the step, the server's reply and a piece of advice.
    EXPECT_EQ(mailer.failure(),
        u"AUTH: 535 5.7.8 Authentication credentials invalid: check the user name and password"_s);
    // It was the server that said no; refusedItself() is for mails the mailer stops on its own
    // account.
    EXPECT_FALSE(mailer.refusedItself());
    EXPECT_FALSE(commandSent("MAIL"));
    EXPECT_TRUE(commandSent("QUIT"));
    EXPECT_TRUE(server.mails().isEmpty());
}

// A server that echoes the command it refuses shows no password.
TEST_F(SmtpTlsTest, AnEchoedPasswordIsHiddenInTheFailure)
{
    server.setTls(SmtpServer::Tls::Implicit);
    server.setAuth(userName.toUtf8(), password.toUtf8(), "PLAIN");
    const QByteArray echoed = QByteArray("\0mailer\0"_ba + password.toUtf8()).toBase64();
    // Echoes the password twice, once inside the AUTH PLAIN block and once as plain text. Each
    // must be replaced, hence the two [hidden] below.
    server.setReply(
        "AUTH", "535 5.7.8 bad password " + echoed + " (" + password.toUtf8() + ")\r\n");

    EXPECT_FALSE(send(account(MailSecurity::Tls)));
    EXPECT_EQ(mailer.failure(),
        u"AUTH: 535 5.7.8 bad password [hidden] ([hidden]): check the user name and password"_s);
}

TEST_F(SmtpTlsTest, AServerWithoutStartTlsIsRefusedWhenStartTlsIsChosen)
{
    server.setAuth(userName.toUtf8(), password.toUtf8());

    EXPECT_FALSE(send(account(MailSecurity::StartTls)));

    EXPECT_TRUE(mailer.refusedItself());
    EXPECT_EQ(mailer.failure(),
        u"STARTTLS: the server does not offer STARTTLS, and the mail is not sent without TLS: "
        "choose None or TLS"_s);
    // The server does take a login here, yet after an EHLO reply without STARTTLS nothing but QUIT
    // may follow.
    EXPECT_EQ(record().received, "EHLO tester.example\r\nQUIT\r\n");
    EXPECT_FALSE(record().encrypted);
}

// With the plain conversation and a login set, the password stays home.
TEST_F(SmtpTlsTest, APasswordIsNeverSentWithoutTls)
{
    server.setAuth(userName.toUtf8(), password.toUtf8());

    EXPECT_FALSE(send(account(MailSecurity::None)));

    EXPECT_TRUE(mailer.refusedItself());
    EXPECT_EQ(mailer.failure(),
        u"AUTH: the password is never sent without TLS: choose STARTTLS or TLS"_s);
    // Without TLS the conversation opens with HELO, and the mailer stops before AUTH and before
    // MAIL. It does not send the mail without the login either.
    EXPECT_EQ(record().received, "HELO tester.example\r\nQUIT\r\n");
    expectNoSecretInTheClear();
}

struct CertificateCase
{
    const char *name;
    SmtpServer::Tls serverTls;
    MailSecurity security;
};

void PrintTo(const CertificateCase &c, std::ostream *os)
{
    *os << c.name;
}

class SmtpCertificateTest : public SmtpTlsTest,
                            public ::testing::WithParamInterface<CertificateCase>
{
};

// The test certificate is in no system's store: refused with its fingerprint
// and subject, before any login; accepted once its fingerprint is trusted.
TEST_P(SmtpCertificateTest, AnUntrustedCertificateIsRefusedThenAcceptedByItsFingerprint)
{
    server.setTls(GetParam().serverTls);
    server.setAuth(userName.toUtf8(), password.toUtf8());

    // The empty last argument overrides the default of account(), which would trust the test
    // certificate.
    EXPECT_FALSE(send(account(GetParam().security, userName, QString())));

    const QString failure = mailer.failure();
    // The text goes on with the server's port, which is not fixed, so the parts are checked one by
    // one.
    EXPECT_TRUE(failure.startsWith(u"TLS with 127.0.0.1:"_s)) << failure.toStdString();
    EXPECT_TRUE(failure.contains(shownFingerprint())) << failure.toStdString();
    EXPECT_TRUE(failure.contains(u"localhost"_s)) << failure.toStdString();
    EXPECT_FALSE(failure.contains(password));
    EXPECT_TRUE(mailer.refusedItself());
    // The refused certificate itself is handed back, so that a caller can show it and offer to
    // trust it.
    EXPECT_EQ(mailer.untrustedCertificate(), testCertificate().certificate);
    EXPECT_FALSE(record().authenticatedAs.size() > 0);
    EXPECT_FALSE(record().received.contains("AUTH"));

    // Trusted in the form users copy it, with colons and in capitals.
    EXPECT_TRUE(send(account(GetParam().security, userName, shownFingerprint())))
        << mailer.failure().toStdString();
    // Each send made its own connection, so the accepted mail is at index 1 and the refused one at
    // 0.
    EXPECT_EQ(server.connections().value(1).authenticatedAs, userName.toUtf8());
    // A mail that succeeds must clear the certificate kept from the refusal before it.
    EXPECT_TRUE(mailer.untrustedCertificate().isNull());
}

INSTANTIATE_TEST_SUITE_P(Modes, SmtpCertificateTest,
    ::testing::Values(
        CertificateCase{"StartTls", SmtpServer::Tls::StartTls, MailSecurity::StartTls},
        CertificateCase{"ImplicitTls", SmtpServer::Tls::Implicit, MailSecurity::Tls}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(SmtpTlsTest, AnotherFingerprintDoesNotTrustTheCertificate)
{
    server.setTls(SmtpServer::Tls::Implicit);
    QString other = QString::fromLatin1(testCertificate().sha256Hex());
    // Changes a single digit and always to a different one: "0" becomes "1", anything else becomes
    // "0".
    other[0] = other[0] == u'0' ? u'1' : u'0';

    EXPECT_FALSE(send(account(MailSecurity::Tls, QString(), other)));
    EXPECT_TRUE(mailer.failure().contains(shownFingerprint())) << mailer.failure().toStdString();
}

// What follows the reply to STARTTLS in the clear could be a forged reply:
// it is dropped, and the conversation goes on over TLS.
TEST_F(SmtpTlsTest, RepliesSentWithTheStartTlsReplyAreDropped)
{
    server.setTls(SmtpServer::Tls::StartTls);
    // If the second line were kept, it would be read as the answer to the next command, and each
    // later reply would be matched to the wrong one.
    server.setReply("STARTTLS", "220 go ahead\r\n250 forged\r\n");

    EXPECT_TRUE(send(account(MailSecurity::StartTls, QString()))) << mailer.failure().toStdString();
    EXPECT_TRUE(record().encrypted);
    EXPECT_EQ(server.mails().size(), 1);
}

// A server that agrees to STARTTLS but then speaks no TLS: the handshake
// fails, or its bounded wait runs out; the mail fails either way.
TEST_F(SmtpTlsTest, AServerThatSpeaksNoTlsAfterStartTlsFailsTheMail)
{
    server.setReply("STARTTLS", "220 go ahead\r\n");
    // setTls() is not called here, so the offer of STARTTLS comes from this fixed reply alone.
    server.setReply("EHLO", "250-fixture\r\n250 STARTTLS\r\n");
    // Shorter than the fixture's 5000, because this test may have to sit out the whole wait.
    mailer.setWaitMilliseconds(1000);

    EXPECT_FALSE(send(account(MailSecurity::StartTls)));
    EXPECT_TRUE(mailer.failure().startsWith(u"TLS with 127.0.0.1:"_s))
        << mailer.failure().toStdString();
    EXPECT_FALSE(commandSent("AUTH"));
    EXPECT_FALSE(record().received.contains("MAIL FROM"));
}

TEST_F(SmtpTlsTest, AStartTlsTheServerRefusesEndsTheMail)
{
    server.setTls(SmtpServer::Tls::StartTls);
    server.setReply("STARTTLS", "454 4.7.0 TLS not available\r\n");

    EXPECT_FALSE(send(account(MailSecurity::StartTls)));
    EXPECT_EQ(mailer.failure(), u"STARTTLS: 454 4.7.0 TLS not available: choose None or TLS"_s);
    // After the refusal comes QUIT at once: no login and no mail in the clear.
    EXPECT_EQ(record().received, "EHLO tester.example\r\nSTARTTLS\r\nQUIT\r\n");
}

// A refused or unreadable reply to EHLO ends the mail with QUIT, as HELO's does.
TEST_F(SmtpTlsTest, ARefusedEhloEndsTheMailWithQuit)
{
    server.setTls(SmtpServer::Tls::StartTls);
    // The first reply is well formed with a refusing code; the second has no code at all.
    for (const QByteArray &reply : {"502 5.5.1 no EHLO here\r\n"_ba, "hello?\r\n"_ba}) {
        server.setReply("EHLO", reply);
        EXPECT_FALSE(send(account(MailSecurity::StartTls, QString())));
        // The loop makes two connections, so the last one is read; record() would show the first
        // both times.
        EXPECT_EQ(server.connections().constLast().received, "EHLO tester.example\r\nQUIT\r\n");
        EXPECT_EQ(mailer.failure(), u"EHLO: "_s + QString::fromLatin1(reply).trimmed());
    }
}

// EHLO names a domain: a machine name that is none becomes "localhost".
TEST_F(SmtpTlsTest, EhloNamesTheMachineByADomain)
{
    // A name with a hyphen and a dot passes as it is; a space, an empty name and a letter beyond
    // ASCII each lead to "localhost".
    for (const auto &[machine, named] : {std::pair{u"box-1.example"_s, "EHLO box-1.example"_ba},
             std::pair{u"my box"_s, "EHLO localhost"_ba}, std::pair{QString(), "EHLO localhost"_ba},
             std::pair{u"b\u00f6x"_s, "EHLO localhost"_ba}}) {
        mailer.setLocalHostName(machine);
        // The result is ignored on purpose: this server offers no STARTTLS, so the mail fails
        // after EHLO, which is all the test reads. MailSecurity::None would send HELO instead.
        send(account(MailSecurity::StartTls, QString()));
        EXPECT_EQ(server.connections().constLast().commands.value(0), named)
            << machine.toStdString();
    }
}

TEST(MailAccountTest, ThePortFollowsTheSecurity)
{
    EXPECT_EQ(MailAccount{}.defaultPort(), 25);
    // The extra parentheses keep the macro from splitting its arguments at the commas inside the
    // braces.
    EXPECT_EQ((MailAccount{MailSecurity::StartTls, {}, {}, {}}.defaultPort()), 587);
    EXPECT_EQ((MailAccount{MailSecurity::Tls, {}, {}, {}}.defaultPort()), 465);
    // Case and outer spaces do not matter, and an unknown word such as "ssl" means None, not TLS.
    // The first entry fixes the pair type for the braced ones after it.
    for (const auto &[text, security] :
        {std::pair{u"starttls"_s, MailSecurity::StartTls}, {u"TLS"_s, MailSecurity::Tls},
            {u" StartTLS "_s, MailSecurity::StartTls}, {u"none"_s, MailSecurity::None},
            {QString(), MailSecurity::None}, {u"ssl"_s, MailSecurity::None}})
        EXPECT_EQ(mailSecurityOf(text), security) << text.toStdString();
}

TEST_F(SmtpTlsTest, PortZeroTakesTheSecuritysDefault)
{
    for (const auto &[security, expected] : {std::pair{MailSecurity::None, 25},
             {MailSecurity::StartTls, 587}, {MailSecurity::Tls, 465}}) {
        mailer.setAccount({security, {}, {}, {}});
        qint16 port = 0;
        bool done = false;
        // The port in the server text wins; the caller's variable shows the default.
        mailer.sendEmail(
            u"127.0.0.1:1"_s, recipient, sender, u"s"_s, u"b"_s, port, [&](bool) { done = true; });
        // Checked before the wait: the default must be in the variable as soon as sendEmail()
        // returns.
        EXPECT_EQ(port, expected);
        // The callback refers to `done`, so each round waits for it before the variable goes out
        // of scope.
        EXPECT_TRUE(waitUntil([&] { return done; }));
    }
}

TEST(MailServerOfferTest, ReadsTheExtensionsOfAMultiLineEhloReply)
{
    // The keywords count in either case ("8bitmime"), and the mechanisms in any order, with
    // unknown ones such as XOAUTH2 passed over.
    const MailServerOffer offer = MailServerOffer::fromEhloReply(
        {u"250-mail.example greets you"_s, u"250-SIZE 35882577"_s, u"250-8bitmime"_s,
            u"250-AUTH LOGIN PLAIN XOAUTH2"_s, u"250-STARTTLS"_s, u"250 SMTPUTF8"_s});
    EXPECT_TRUE(offer.startTls);
    EXPECT_TRUE(offer.eightBitMime);
    EXPECT_TRUE(offer.authPlain);
    EXPECT_TRUE(offer.authLogin);

    // The greeting line names no extension, whatever it says.
    const MailServerOffer bare
        = MailServerOffer::fromEhloReply({u"250-STARTTLS AUTH PLAIN"_s, u"250 AUTH CRAM-MD5"_s});
    // STARTTLS and PLAIN stand in the greeting line alone here, and CRAM-MD5 is neither of the two
    // mechanisms the offer records.
    EXPECT_FALSE(bare.startTls);
    EXPECT_FALSE(bare.authPlain);
    EXPECT_FALSE(bare.authLogin);
    EXPECT_FALSE(MailServerOffer::fromEhloReply({u"250 mail.example"_s}).startTls);
}

} // namespace
} // namespace sentrel::test
