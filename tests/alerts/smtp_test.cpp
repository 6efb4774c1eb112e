/*
 * Sends mails through the smtp class to a scripted SmtpServer on the local machine and checks
 * three things: the bytes the server received, the result handed to the callback, and the text of
 * failure(). The SmtpTest fixture owns the clock, server and mailer; its send() starts a mail and
 * waits for the callback, and waitConnectionsClosed() lets the conversation finish before its
 * record is compared. The table-driven suites derive from that fixture, and their rows prepare the
 * server or the arguments before the mail is sent. Message building and the parsing of the mail
 * server setting are also tested directly, without a connection.
 */
#include "alert_test_support.h"
#include "alerts/mime_message.h"
#include "alerts/smtp.h"
#include "base/clock.h"
#include "support/refused_port.h"
#include "support/smtp_server.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace sentrel::test {
namespace {

// message() and conversation() spell out these addresses and the subject literally, so they have
// to change together. The body is not repeated there: callers pass its wire form.
const QString sender = u"alerts@example.com"_s;
const QString recipient = u"ops@example.org"_s;
const QString subject = u"Site down"_s;
const QString body = u"http://shop.example/ is down.\r\nChecked from tester."_s;

class SmtpTest : public ::testing::Test
{
protected:
    // A fatal ASSERT cannot be used in a constructor because it returns from the function, hence
    // EXPECT. The host name comes back in the HELO line and the home page in the Website header
    // that the expected conversation contains.
    SmtpTest()
    {
        EXPECT_TRUE(server.isListening());
        mailer.setLocalHostName(u"tester.example"_s);
        mailer.setHomePageUrl(u"http://home.example/coding"_s);
    }

    QString fixtureServer() const { return u"127.0.0.1:"_s + QString::number(server.port()); }

    // Sends one mail and waits for its result.
    bool send(const QString &mailServer, const QString &to = recipient,
        const QString &mSubject = subject, const QString &msg = body)
    {
        // sendEmail takes the port by reference and may write to it, so it needs a variable even
        // where the test ignores the outcome.
        qint16 port = 0;
        return send(mailServer, port, to, mSubject, msg);
    }

    // Passes the caller's port through, so that a test can see what the mailer wrote into it.
    bool send(const QString &mailServer, qint16 &port, const QString &to = recipient,
        const QString &mSubject = subject, const QString &msg = body)
    {
        // Calls are counted rather than flagged, so that a test can tell a single answer from a
        // repeated one.
        mailer.sendEmail(mailServer, to, sender, mSubject, msg, port, [this](bool ok) {
            ++doneCalls;
            result = ok;
        });
        // The wait ends as soon as the count is above zero. A test that sends a second mail must
        // first reset doneCalls to 0, or this returns at once with the result of the earlier mail.
        EXPECT_TRUE(waitUntil([this] { return doneCalls > 0; })) << "no result came";
        return result;
    }

    // Waits until the server has seen every connection end.
    void waitConnectionsClosed()
    {
        // With no connection recorded the loop finds nothing open and the wait ends at once, so
        // this also works after a mail that never reached the server.
        EXPECT_TRUE(waitUntil([this] {
            for (const SmtpConnectionRecord &record : server.connections()) {
                if (record.open)
                    return false;
            }
            return true;
        }));
    }

    // The header carries local time with its offset, so the expected text is computed the same way
    // and holds in any time zone: 09:30:15 UTC reads 11:30:15 +0200 on a machine two hours ahead.
    QByteArray dateHeader() const
    {
        return clock.nowUtc().toLocalTime().toString(Qt::RFC2822Date).toUtf8();
    }

    // The message after DATA for the standard recipient and subject.
    QByteArray message(const QByteArray &wireBody) const
    {
        // The body is inserted as it stands, so wireBody must already have CR LF line ends and
        // doubled leading dots. After it come its line end, an empty line and the lone dot that
        // ends the message.
        return "Subject:Site down\r\n"
               "TO:<ops@example.org>\r\n"
               "From: <alerts@example.com>\r\n"
               "Date: "
            + dateHeader()
            + "\r\n"
              "sApplication: Sentrel\r\n"
              "Website: http://home.example/coding\r\n"
              "\r\n"
            + wireBody + "\r\n\r\n.\r\n";
    }

    // Everything the client sends in a whole conversation; without the message
    // when the server refused DATA.
    QByteArray conversation(const QByteArray &wireBody, bool messageSent = true) const
    {
        // QUIT follows in both forms: a refused DATA leaves out the message, not the orderly end.
        return "HELO tester.example\r\n"
               "MAIL FROM:<alerts@example.com>\r\n"
               "RCPT TO:<ops@example.org>\r\n"
               "DATA\r\n"
            + (messageSent ? message(wireBody) : QByteArray()) + "QUIT\r\n";
    }

    // Members are built in this order and destroyed in reverse: the mailer needs the clock for its
    // construction, and it is gone before the server it talks to. The clock stands still, which
    // makes the Date header predictable.
    ManualClock clock{QDateTime(QDate(2026, 6, 10), QTime(9, 30, 15), QTimeZone::utc())};
    SmtpServer server;
    const RefusedPort refused; // a mail server that refuses connections
    smtp mailer{clock};
    int doneCalls = 0;
    bool result = false;
};

TEST_F(SmtpTest, NormalExchangeSendsExactlyTheConversation)
{
    EXPECT_TRUE(send(fixtureServer()));
    waitConnectionsClosed();

    EXPECT_EQ(doneCalls, 1);
    ASSERT_EQ(server.connectionCount(), 1);
    const SmtpConnectionRecord record = server.connections().first();
    // Compares the whole byte stream, so an extra command, a changed header or another order fails
    // here.
    EXPECT_EQ(
        record.received, conversation("http://shop.example/ is down.\r\nChecked from tester."));
    EXPECT_FALSE(record.closedByServer) << "the client hangs up after QUIT itself";

    ASSERT_EQ(server.mails().size(), 1);
    const SmtpMail mail = server.lastMail();
    EXPECT_TRUE(mail.headers().startsWith("Subject:Site down\r\n")) << mail.headers().constData();
    // The header is parsed back and compared as a point in time, so its local offset does not
    // matter. The clock has no fraction of a second that the format could lose.
    EXPECT_EQ(QDateTime::fromString(QString::fromUtf8(mail.header("Date")), Qt::RFC2822Date),
        clock.nowUtc());
}

TEST_F(SmtpTest, LineBreaksInAddressesAndSubjectNeverStartANewLine)
{
    EXPECT_TRUE(send(fixtureServer(), u"ops@example.org\r\nRCPT TO:<x@evil.example>"_s,
        u"Down\r\nBcc: victim@example.net"_s));
    waitConnectionsClosed();

    // Dropping CR and LF joins the rest to the address, so the recipient's second line stays
    // inside one odd RCPT command instead of becoming a sixth entry. The subject behaves alike:
    // "Bcc:" ends up as text within it, not as a header.
    const QList<QByteArray> expected{"HELO tester.example", "MAIL FROM:<alerts@example.com>",
        "RCPT TO:<ops@example.orgRCPT TO:<x@evil.example>>", "DATA", "QUIT"};
    ASSERT_EQ(server.connectionCount(), 1);
    EXPECT_EQ(server.connections().first().commands, expected);
    const SmtpMail mail = server.lastMail();
    EXPECT_EQ(mail.header("Subject"), "DownBcc: victim@example.net");
    EXPECT_TRUE(mail.header("Bcc").isEmpty());
}

// What the server says, and the result the mail gets: any reply but the step's
// success code fails it. Once the greeting and HELO went, the client goes on
// through to QUIT, but sends the message only after a 354 to DATA: a server
// that refused DATA would read the message as commands.
struct ScriptCase
{
    const char *name;
    // Runs before the mail is sent, as the server has to know its replies by the time the client
    // connects.
    std::function<void(SmtpServer &)> script;
    bool result;
    // Independent of the result: after a refused MAIL or RCPT this server still answers DATA with
    // its usual reply, so the message goes out although the mail counts as failed.
    bool messageSent = true;
};

void PrintTo(const ScriptCase &c, std::ostream *os)
{
    *os << c.name;
}

// WithParamInterface adds the parameter to the existing fixture, so SmtpTest itself stays usable
// for plain TEST_F tests.
class SmtpScriptTest : public SmtpTest, public ::testing::WithParamInterface<ScriptCase>
{
};

TEST_P(SmtpScriptTest, ResultFollowsTheRepliesAndTheConversationGoesOnToQuit)
{
    GetParam().script(server);

    EXPECT_EQ(send(fixtureServer()), GetParam().result);
    waitConnectionsClosed();

    EXPECT_EQ(doneCalls, 1);
    ASSERT_EQ(server.connectionCount(), 1);
    EXPECT_EQ(server.received(),
        conversation(
            "http://shop.example/ is down.\r\nChecked from tester.", GetParam().messageSent));
}

// A step accepts only its own success: 250 is fine for MAIL, but as an answer to DATA it is not
// the 354 needed, so the mail fails and no message is sent. In "250-first line" the hyphen
// announces more lines, so the 550 on the last line decides. A 552 after the message fails a mail
// whose text was already transmitted.
INSTANTIATE_TEST_SUITE_P(Replies, SmtpScriptTest,
    ::testing::Values(ScriptCase{"Accepted", [](SmtpServer &) {}, true},
        ScriptCase{"MailFrom503",
            [](SmtpServer &s) { s.setReply("MAIL", "503 5.5.1 Send HELO first\r\n"); }, false},
        ScriptCase{"RcptTo450Fails",
            [](SmtpServer &s) { s.setReply("RCPT", "450 4.2.0 try again later\r\n"); }, false},
        ScriptCase{"RcptTo499Fails",
            [](SmtpServer &s) { s.setReply("RCPT", "499 odd but temporary\r\n"); }, false},
        ScriptCase{"RcptTo251Succeeds",
            [](SmtpServer &s) { s.setReply("RCPT", "251 User not local; will forward\r\n"); },
            true},
        ScriptCase{"ReplyWithoutANumberFails",
            [](SmtpServer &s) { s.setReply("MAIL", "sure, go ahead\r\n"); }, false},
        ScriptCase{"SuccessOfAnotherStepFails",
            [](SmtpServer &s) { s.setReply("DATA", "250 OK\r\n"); }, false, false},
        ScriptCase{"Data554SendsNoMessage",
            [](SmtpServer &s) { s.setReply("DATA", "554 5.5.1 no valid recipients\r\n"); }, false,
            false},
        ScriptCase{"Data451SendsNoMessage",
            [](SmtpServer &s) { s.setReply("DATA", "451 4.3.0 try later\r\n"); }, false, false},
        ScriptCase{"RcptTo550",
            [](SmtpServer &s) { s.setReply("RCPT", "550 5.1.1 no such user\r\n"); }, false},
        ScriptCase{"EndOfData552",
            [](SmtpServer &s) { s.setReply(SmtpServer::EndOfData, "552 too big\r\n"); }, false},
        ScriptCase{"MultiLineReplies", [](SmtpServer &s) { s.setMultiLineReplies(true); }, true},
        ScriptCase{"MultiLineReplyCountsByItsLastLine",
            [](SmtpServer &s) { s.setReply("MAIL", "250-first line\r\n550 5.7.1 refused\r\n"); },
            false},
        ScriptCase{
            "RepliesSplitOverTwoWrites", [](SmtpServer &s) { s.setSplitReplies(true); }, true},
        ScriptCase{"SplitReplyIsReadToItsEnd",
            [](SmtpServer &s) {
                // Both settings together: the 550 arrives in two pieces and must be put together
                // before it is judged.
                s.setSplitReplies(true);
                s.setReply("RCPT", "550 5.1.1 no such user\r\n");
            },
            false}),
    [](const auto &info) { return std::string(info.param.name); });

// A server that refuses the greeting or HELO (or answers it with no code) is
// told QUIT at once: many such servers answer nothing else, and the mail
// would wait out every step.
struct EarlyRefusalCase
{
    const char *name;
    std::function<void(SmtpServer &)> script;
    // The exact bytes expected from the client, which prove that no MAIL, RCPT or DATA was tried.
    QByteArray sent;
    QString failure;
};

void PrintTo(const EarlyRefusalCase &c, std::ostream *os)
{
    *os << c.name;
}

class SmtpEarlyRefusalTest : public SmtpTest, public ::testing::WithParamInterface<EarlyRefusalCase>
{
};

TEST_P(SmtpEarlyRefusalTest, EndsTheConversationWithQuitAtOnce)
{
    GetParam().script(server);
    // An empty reply makes the server stay silent for that verb. A client that went on after the
    // refusal would hang in the 60-second wait set below, and send() would report that no result
    // came.
    for (const char *verb : {"MAIL", "RCPT", "DATA"})
        server.setReply(verb, QByteArray()); // a server that refused answers no more
    mailer.setWaitSeconds(60); // three times the bound of waitUntil

    EXPECT_FALSE(send(fixtureServer()));
    waitConnectionsClosed();

    EXPECT_EQ(doneCalls, 1);
    EXPECT_EQ(mailer.failure(), GetParam().failure);
    EXPECT_EQ(server.received(), GetParam().sent);
    EXPECT_FALSE(server.connections().first().closedByServer) << "the client hung up after 221";
}

// The failure text is the step, a colon and the reply without its line end. Control bytes show as
// spaces: for "\x01\x02 garbage" the four spaces after "HELO:" are the separator, the two replaced
// bytes and the reply's own space.
INSTANTIATE_TEST_SUITE_P(Replies, SmtpEarlyRefusalTest,
    ::testing::Values(EarlyRefusalCase{"Greeting554",
                          [](SmtpServer &s) { s.setGreeting("554 no service here\r\n"); },
                          "QUIT\r\n", u"greeting: 554 no service here"_s},
        EarlyRefusalCase{"Greeting421",
            [](SmtpServer &s) { s.setGreeting("421 too busy, try later\r\n"); }, "QUIT\r\n",
            u"greeting: 421 too busy, try later"_s},
        EarlyRefusalCase{"GreetingWithoutACode",
            [](SmtpServer &s) { s.setGreeting("hello there\r\n"); }, "QUIT\r\n",
            u"greeting: hello there"_s},
        EarlyRefusalCase{"Helo500", [](SmtpServer &s) { s.setReply("HELO", "500 what?\r\n"); },
            "HELO tester.example\r\nQUIT\r\n", u"HELO: 500 what?"_s},
        EarlyRefusalCase{"Helo421",
            [](SmtpServer &s) { s.setReply("HELO", "421 closing soon\r\n"); },
            "HELO tester.example\r\nQUIT\r\n", u"HELO: 421 closing soon"_s},
        EarlyRefusalCase{"HeloAnsweredWithGarbage",
            [](SmtpServer &s) { s.setReply("HELO", "\x01\x02 garbage\r\n"); },
            "HELO tester.example\r\nQUIT\r\n", u"HELO:    garbage"_s}),
    [](const auto &info) { return std::string(info.param.name); });

// Why a mail failed: the first step that went wrong and what the server said.
struct FailureCase
{
    const char *name;
    std::function<void(SmtpServer &)> script;
    // Step name and reply line, or the reason why there was no reply.
    QString failure;
};

void PrintTo(const FailureCase &c, std::ostream *os)
{
    *os << c.name;
}

class SmtpFailureTest : public SmtpTest, public ::testing::WithParamInterface<FailureCase>
{
};

TEST_P(SmtpFailureTest, NamesTheStepAndTheReply)
{
    GetParam().script(server);
    // Set in milliseconds because setWaitSeconds raises short waits to ten seconds. The NoReply
    // row depends on this number: 2000 ms is what its text reports as "2 seconds".
    mailer.setWaitMilliseconds(2000);

    EXPECT_FALSE(send(fixtureServer()));

    EXPECT_EQ(mailer.failure(), GetParam().failure);
}

// FirstFailureCounts has two refusals, 451 to MAIL and 500 to QUIT; the text keeps the 451, since
// later errors do not overwrite the first.
INSTANTIATE_TEST_SUITE_P(Replies, SmtpFailureTest,
    ::testing::Values(
        FailureCase{"Greeting", [](SmtpServer &s) { s.setGreeting("554 no service here\r\n"); },
            u"greeting: 554 no service here"_s},
        FailureCase{"RcptTo",
            [](SmtpServer &s) { s.setReply("RCPT", "550 5.1.1 no such user\r\n"); },
            u"RCPT TO: 550 5.1.1 no such user"_s},
        FailureCase{"FirstFailureCounts",
            [](SmtpServer &s) {
                s.setReply("MAIL", "451 4.3.0 later\r\n");
                s.setReply("QUIT", "500 what\r\n");
            },
            u"MAIL FROM: 451 4.3.0 later"_s},
        FailureCase{"MultiLineByItsLastLine",
            [](SmtpServer &s) { s.setReply("DATA", "554-first\r\n554 5.7.1 no relay\r\n"); },
            u"DATA: 554 5.7.1 no relay"_s},
        FailureCase{"NoReply", [](SmtpServer &s) { s.setReply("MAIL", QByteArray()); },
            u"MAIL FROM: no reply within 2 seconds"_s}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(SmtpTest, ARefusedConnectionNamesTheServer)
{
    EXPECT_FALSE(send(refused.hostAndPort()));

    EXPECT_EQ(
        mailer.failure(), u"connecting to "_s + refused.hostAndPort() + u": Connection refused"_s);
}

TEST_F(SmtpTest, AMailThatWentHasNoFailure)
{
    // Leaves a failure text behind, which the second mail on the same mailer has to clear.
    EXPECT_FALSE(send(refused.hostAndPort()));
    // Without the reset the second send() would return the first mail's result without waiting.
    doneCalls = 0;
    EXPECT_TRUE(send(fixtureServer()));

    EXPECT_TRUE(mailer.failure().isEmpty());
}

struct FloodCase
{
    const char *name;
    QByteArray reply;
};

void PrintTo(const FloodCase &c, std::ostream *os)
{
    *os << c.name;
}

class SmtpFloodTest : public SmtpTest, public ::testing::WithParamInterface<FloodCase>
{
};

// A reply line past the limit, or a reply of too many lines, ends the mail at
// once: long before the (minute-long) wait for the reply would.
TEST_P(SmtpFloodTest, FailsAtOnceAndHangsUp)
{
    server.setReply("MAIL", GetParam().reply);
    // Longer than waitUntil waits, so the test passes only if the size of the reply, not a
    // timeout, ends the mail.
    mailer.setWaitSeconds(60);

    EXPECT_FALSE(send(fixtureServer()));
    waitConnectionsClosed();

    EXPECT_EQ(mailer.failure(), u"MAIL FROM: the reply exceeds 1000 bytes a line or 100 lines"_s);
    EXPECT_FALSE(server.received().contains("RCPT")) << "nothing more is sent";
}

// EndlessLine has no line end at all, so the limit must act while the line is still coming in.
// LineOf1001Bytes is 4 + 997 bytes before its CR LF. ManyLines keeps each line short and breaks
// the line count instead, with 5001 lines.
INSTANTIATE_TEST_SUITE_P(Replies, SmtpFloodTest,
    ::testing::Values(FloodCase{"EndlessLine", "250 " + QByteArray(4'000'000, 'x')},
        FloodCase{"LineOf1001Bytes", "250 " + QByteArray(997, 'x') + "\r\n"},
        FloodCase{"ManyLines", QByteArray("250-more\r\n").repeated(5000) + "250 OK\r\n"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(SmtpTest, ALineOf1000BytesAndAReplyOf100LinesAreRead)
{
    // The largest reply still accepted: 4 + 994 bytes plus CR LF make 1000. The next reply has 99
    // continuation lines and a final one, which makes exactly 100.
    server.setReply("MAIL", "250 " + QByteArray(994, 'x') + "\r\n");
    server.setReply("RCPT", QByteArray("250-more\r\n").repeated(99) + "250 OK\r\n");

    EXPECT_TRUE(send(fixtureServer()));
}

// The whole conversation has one deadline, a wait for each of its steps: a
// slow server that answers every step within the wait gets the mail through.
TEST_F(SmtpTest, ASlowServerThatAnswersEveryStepWithinTheWaitGetsTheMail)
{
    mailer.setWaitMilliseconds(2000);
    // The seven are the greeting and the answers to HELO, MAIL, RCPT, DATA, the message and QUIT:
    // 7 × 1.1 s = 7.7 s in all. Each stays below the 2 s wait, while a single 2 s limit for the
    // whole mail would cut it off.
    server.setReplyDelayMs(1100); // seven replies: longer than three waits

    EXPECT_TRUE(send(fixtureServer())) << mailer.failure().toStdString();
    waitConnectionsClosed();

    EXPECT_EQ(mailer.failure(), QString());
    EXPECT_EQ(server.mails().size(), 1);
    EXPECT_TRUE(server.received().endsWith("QUIT\r\n"));
}

// The mail went once the server took its message: what QUIT gets no longer
// counts, whether the server hangs up, says nothing or refuses it.
struct AfterMessageCase
{
    const char *name;
    std::function<void(SmtpServer &)> script;
};

void PrintTo(const AfterMessageCase &c, std::ostream *os)
{
    *os << c.name;
}

class SmtpAfterMessageTest : public SmtpTest, public ::testing::WithParamInterface<AfterMessageCase>
{
};

TEST_P(SmtpAfterMessageTest, AMailWhoseMessageWasAcceptedIsSent)
{
    GetParam().script(server);
    // Keeps the NeverAnswersQuit row short: that server holds the connection for 60 seconds, so
    // the mailer itself has to give up on QUIT and hang up.
    mailer.setWaitMilliseconds(1000);

    EXPECT_TRUE(send(fixtureServer())) << mailer.failure().toStdString();
    waitConnectionsClosed();

    EXPECT_EQ(doneCalls, 1);
    EXPECT_EQ(mailer.failure(), QString());
    EXPECT_EQ(server.mails().size(), 1);
}

INSTANTIATE_TEST_SUITE_P(Servers, SmtpAfterMessageTest,
    ::testing::Values(
        AfterMessageCase{"HangsUpAfter250", [](SmtpServer &s) { s.setCloseAfterMessage(true); }},
        AfterMessageCase{"HangsUpOnQuitWithoutAnswer",
            [](SmtpServer &s) {
                // An empty reply with no grace time: the server closes the connection on QUIT
                // without a word, which must not turn the sent mail into a failure.
                s.setReply("QUIT", QByteArray());
                s.setQuitGraceMs(0);
            }},
        AfterMessageCase{"NeverAnswersQuit",
            [](SmtpServer &s) {
                s.setReply("QUIT", QByteArray());
                s.setQuitGraceMs(60000);
            }},
        AfterMessageCase{
            "RefusesQuit", [](SmtpServer &s) { s.setReply("QUIT", "500 bye anyway\r\n"); }}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(SmtpTest, AMessageRefusedBeforeQuitStillFails)
{
    // The counterpart of the cases above: here the message itself was refused, so the result and
    // the text must still name that step after the conversation has ended.
    server.setReply(SmtpServer::EndOfData, "554 5.7.1 rejected\r\n");
    server.setCloseAfterQuit(true);

    EXPECT_FALSE(send(fixtureServer()));
    EXPECT_EQ(mailer.failure(), u"message: 554 5.7.1 rejected"_s);
}

struct CodeCase
{
    // Also serves as the label in PrintTo. The rows have no name and the suite gets no name
    // generator, so GoogleTest numbers them.
    QByteArray reply;
    qint16 code;
};

void PrintTo(const CodeCase &c, std::ostream *os)
{
    *os << c.reply.constData();
}

class SmtpReplyCodeTest : public SmtpTest, public ::testing::WithParamInterface<CodeCase>
{
};

// The code of the last reply is a 16-bit number; a larger one saturates. The
// last reply is kept exactly as the server sent it, its line ends included.
TEST_P(SmtpReplyCodeTest, IsTheFirstWordAsA16BitNumber)
{
    // QUIT gets the last reply of a conversation, so its code and text are what the mailer still
    // holds afterwards.
    server.setReply("QUIT", GetParam().reply);

    // The result is ignored on purpose: an odd answer to QUIT does not decide whether the mail was
    // sent.
    send(fixtureServer());

    EXPECT_EQ(mailer.winsockResponseCode, GetParam().code);
    EXPECT_EQ(mailer.winsockData, QString::fromUtf8(GetParam().reply));
}

// The large numbers tell saturating from cutting off bits: 99999 cut to 16 bits would read -31073,
// and 4294967296, which is 2^32, would become 0 in 32 bits. A reply without a number gives 0. Of
// two lines the last gives the code, while the kept text has both. A bare LF also ends a reply.
INSTANTIATE_TEST_SUITE_P(Replies, SmtpReplyCodeTest,
    ::testing::Values(CodeCase{"221 bye\r\n", 221}, CodeCase{"32767 top\r\n", 32767},
        CodeCase{"99999 past 16 bits\r\n", 32767}, CodeCase{"4294967296 past 32 bits\r\n", 32767},
        CodeCase{"123456789012345678901234567890 huge\r\n", 32767},
        CodeCase{"-221 signed\r\n", -221}, CodeCase{"-99999 below 16 bits\r\n", -32768},
        CodeCase{"bye now\r\n", 0}, CodeCase{"221-see you\r\n221 bye\r\n", 221},
        CodeCase{"221 bare line end\n", 221}));

TEST_F(SmtpTest, AWaitTooLargeForMillisecondsIsCutToADay)
{
    // 2,147,484 s is the first whole number of seconds whose milliseconds pass 2^31.
    mailer.setWaitSeconds(2'147'484);

    EXPECT_TRUE(send(fixtureServer()));
}

TEST_F(SmtpTest, SilentServerFailsWhenTheBoundRunsOut)
{
    server.setSilent(true);
    mailer.setWaitSeconds(1); // raised to the minimum of ten seconds
    QElapsedTimer elapsed;
    elapsed.start();

    EXPECT_FALSE(send(fixtureServer()));

    // One second below the ten-second minimum, which leaves room for a timer that fires a little
    // early. The one second asked for would end far below it.
    EXPECT_GE(elapsed.elapsed(), 9000) << "a wait is never shorter than the minimum";
    waitConnectionsClosed();
    EXPECT_EQ(doneCalls, 1);
    EXPECT_TRUE(server.received().isEmpty()) << "nothing goes out before the greeting";
}

struct UnreachableCase
{
    const char *name;
    // Returns the server setting to use and may prepare the server first, since some rows need no
    // server and others need it to misbehave.
    std::function<QString(SmtpServer &, const RefusedPort &)> mailServer;
};

void PrintTo(const UnreachableCase &c, std::ostream *os)
{
    *os << c.name;
}

class SmtpUnreachableTest : public SmtpTest, public ::testing::WithParamInterface<UnreachableCase>
{
};

TEST_P(SmtpUnreachableTest, FailsWithoutAConversation)
{
    EXPECT_FALSE(send(GetParam().mailServer(server, refused)));
    waitConnectionsClosed();

    EXPECT_EQ(doneCalls, 1);
    // Rows that never reach the server have no records and pass the loop untouched. The one that
    // hangs up after its greeting has a record, which must not get as far as MAIL FROM.
    for (const SmtpConnectionRecord &record : server.connections())
        EXPECT_FALSE(record.received.contains("MAIL FROM")) << record.received.constData();
}

// The top-level domain .invalid is reserved and is never registered, so the lookup fails on any
// properly set up network.
INSTANTIATE_TEST_SUITE_P(Servers, SmtpUnreachableTest,
    ::testing::Values(
        UnreachableCase{"RefusedPort",
            [](SmtpServer &, const RefusedPort &refused) { return refused.hostAndPort(); }},
        UnreachableCase{"UnresolvableHost",
            [](SmtpServer &, const RefusedPort &) { return u"nonexistent.invalid"_s; }},
        UnreachableCase{"HangsUpAfterGreeting",
            [](SmtpServer &s, const RefusedPort &) -> QString {
                s.setCloseAfterGreeting(true);
                return u"127.0.0.1:"_s + QString::number(s.port());
            }}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(SmtpTest, PortZeroMeans25AndAPortInTheServerTextWins)
{
    qint16 port = 0;
    EXPECT_TRUE(send(fixtureServer(), port));
    // The 0 is replaced by 25 in the caller's variable even though the connection went to the port
    // in the server text.
    EXPECT_EQ(port, 25);
    EXPECT_EQ(server.connectionCount(), 1);
}

TEST_F(SmtpTest, PortArgumentIsUsedForAServerWithoutOne)
{
    // Ports above 32767 turn negative in a qint16: 50000 becomes -15536. The mailer has to read
    // the value as unsigned again to reach the server, and hands it back unchanged.
    qint16 port = static_cast<qint16>(server.port());
    EXPECT_TRUE(send(u"127.0.0.1"_s, port));
    EXPECT_EQ(port, static_cast<qint16>(server.port()));
    EXPECT_EQ(server.mails().size(), 1);
}

TEST_F(SmtpTest, DestroyedMailerHangsUpAndNeverAnswers)
{
    server.setSilent(true);
    // A mailer of its own, because the fixture's one lives until the test ends. The silent server
    // keeps the mail pending, so it is still under way when the mailer is destroyed.
    auto doomed = std::make_unique<smtp>(clock);
    qint16 port = 0;
    doomed->sendEmail(
        fixtureServer(), recipient, sender, subject, body, port, [this](bool) { ++doneCalls; });
    // Without this wait the mailer might be destroyed before it had connected, and there would be
    // no hang-up to observe.
    ASSERT_TRUE(waitUntil([this] { return server.connectionCount() == 1; }));

    doomed.reset();

    waitConnectionsClosed();
    // Checked after the wait for the closed connection, so that a late callback would have had
    // time to come.
    EXPECT_EQ(doneCalls, 0);
}

// The body as it goes over the wire: CR LF line ends whatever the template
// holds, and a second "." before a line that begins with one.
struct BodyCase
{
    const char *name;
    QString msg;
    QByteArray wire;
};

void PrintTo(const BodyCase &c, std::ostream *os)
{
    *os << c.name;
}

class SmtpBodyTest : public SmtpTest, public ::testing::WithParamInterface<BodyCase>
{
};

TEST_P(SmtpBodyTest, BodyIsSentWithCrLfAndDotTransparency)
{
    // Compares the complete message, headers and final dot included, without sending anything;
    // message() supplies all but the body.
    EXPECT_EQ(
        mailer.buildMessage(recipient, sender, subject, GetParam().msg), message(GetParam().wire));
}

// Only a dot at the start of a line is doubled: ".first" becomes "..first" and "..second" becomes
// "...second", while "mid.dle" stays. LF and CR alone each become CR LF, and an existing CR LF is
// not doubled.
INSTANTIATE_TEST_SUITE_P(Bodies, SmtpBodyTest,
    ::testing::Values(BodyCase{"BareLf", u"one\ntwo\n"_s, "one\r\ntwo\r\n"},
        BodyCase{"CrLfUnchanged", u"one\r\ntwo"_s, "one\r\ntwo"},
        BodyCase{"BareCr", u"one\rtwo"_s, "one\r\ntwo"},
        BodyCase{"NoFinalLineBreak", u"just one line"_s, "just one line"},
        BodyCase{"Empty", QString(), ""},
        BodyCase{"DotLine", u"before\n.\nafter"_s, "before\r\n..\r\nafter"},
        BodyCase{"LinesBeginningWithDots", u".first\n..second\nmid.dle"_s,
            "..first\r\n...second\r\nmid.dle"}),
    [](const auto &info) { return std::string(info.param.name); });

// A message beyond ASCII says what it is, as the other securities' mails do:
// MIME-Version, UTF-8 text, a body beyond ASCII quoted-printable (HELO learns
// nothing of 8BITMIME).
TEST_F(SmtpTest, ANonAsciiMessageCarriesMimeHeadersInThePlainConversation)
{
    const QString text = u"Caf\u00e9 ist ausgefallen \u2013 bitte pr\u00fcfen.\n.Ende"_s;
    // One mail has only its body beyond ASCII, the other only its subject. Both need the MIME
    // headers, but only the first needs quoted-printable; the second stays 7bit.
    for (const auto &[mSubject, msg] :
        {std::pair{subject, text}, std::pair{u"Caf\u00e9 down"_s, u"plain body"_s}}) {
        EXPECT_TRUE(send(fixtureServer(), recipient, mSubject, msg));
        // Lets the next round's send() wait for its own result.
        doneCalls = 0;
        const SmtpMail mail = server.lastMail();
        const QByteArray headers = mail.headers();
        EXPECT_TRUE(headers.startsWith("Subject:"));
        EXPECT_EQ(mail.header("MIME-Version"), "1.0") << headers.constData();
        EXPECT_EQ(mail.header("Content-Type"), "text/plain; charset=UTF-8");
        EXPECT_EQ(
            mail.header("Content-Transfer-Encoding"), msg == text ? "quoted-printable" : "7bit");
        EXPECT_EQ(mail.header("Website"), "http://home.example/coding");
        // The cast matters where char is signed: a byte such as 0xC3 would count as negative there
        // and pass the comparison unnoticed.
        for (const char c : mail.rawData)
            EXPECT_LT(static_cast<unsigned char>(c), 0x80) << "only ASCII on the wire";
        EXPECT_EQ(mail.header("Subject"), encodedHeaderText(mSubject));
        // Each UTF-8 byte beyond ASCII becomes = and two hex digits: é is C3 A9, the dash E2 80
        // 93, ü C3 BC. The last line has one dot because body() gives the text with the doubling
        // undone.
        const QByteArray wireBody = msg == text
            ? QByteArray("Caf=C3=A9 ist ausgefallen =E2=80=93 bitte pr=C3=BCfen.\r\n.Ende\r\n")
            : QByteArray("plain body\r\n");
        EXPECT_EQ(mail.body(), wireBody + "\r\n");
    }
    // Looks at the first mail, the one with the dotted line; rawData still has the doubled dot as
    // it was transmitted.
    EXPECT_TRUE(server.mails().first().rawData.contains("\r\n..Ende\r\n")) << "dot-stuffed";
}

TEST_F(SmtpTest, DotLineInTheBodyDoesNotCutTheMailShort)
{
    EXPECT_TRUE(send(fixtureServer(), recipient, subject, u"first\n.\nlast\n"_s));
    waitConnectionsClosed();

    ASSERT_EQ(server.mails().size(), 1);
    // The dot line arrives single again and "last" is still there. The line ends after it are the
    // body's own, the one that closes the body and the empty line before the final dot.
    EXPECT_EQ(server.lastMail().body(), "first\r\n.\r\nlast\r\n\r\n\r\n");
    // Had the dot line ended the message, the server would have taken "last" for a command.
    EXPECT_EQ(server.connections().first().commands.last(), "QUIT");
}

struct ServerTextCase
{
    QString setting;
    QString host;
    quint16 port;
};

void PrintTo(const ServerTextCase &c, std::ostream *os)
{
    *os << '"' << c.setting.toStdString() << '"';
}

class ParseMailServerTest : public ::testing::TestWithParam<ServerTextCase>
{
};

TEST_P(ParseMailServerTest, SplitsHostAndPort)
{
    // The second argument is the port for settings that name none; the rows with an expected 25
    // rely on it.
    const MailServer parsed = parseMailServer(GetParam().setting, 25);
    EXPECT_EQ(parsed.host, GetParam().host);
    EXPECT_EQ(parsed.port, GetParam().port);
}

// Spaces around the setting are trimmed and brackets are removed from the host. A bare "::1" has
// several colons and no brackets, so all of it is the host and the default port applies, rather
// than port 1.
INSTANTIATE_TEST_SUITE_P(Settings, ParseMailServerTest,
    ::testing::Values(ServerTextCase{u"mail.example.org"_s, u"mail.example.org"_s, 25},
        ServerTextCase{u"mail.example.org:2525"_s, u"mail.example.org"_s, 2525},
        ServerTextCase{u"  mail.example.org:587 "_s, u"mail.example.org"_s, 587},
        ServerTextCase{u"127.0.0.1:2526"_s, u"127.0.0.1"_s, 2526},
        ServerTextCase{u"[::1]:2525"_s, u"::1"_s, 2525}, ServerTextCase{u"[::1]"_s, u"::1"_s, 25},
        ServerTextCase{u"::1"_s, u"::1"_s, 25}));

// A plain TEST needs a suite name other than the fixture's, as GoogleTest does not allow both
// kinds in one suite. The default of 2600 shows that the port comes from the argument, not from a
// built-in 25.
TEST(ParseMailServer, WithoutAPortTheDefaultStands)
{
    EXPECT_EQ(parseMailServer(u"mail.example.org"_s, 2600).port, 2600);
    EXPECT_EQ(parseMailServer(u"mail.example.org:587"_s, 2600).port, 587);
}

} // namespace
} // namespace sentrel::test
