/*
 * Raises alerts against an SMTP server on this machine and a system object that records sounds,
 * programs and opened URLs, then compares what arrived with what the settings and the site asked
 * for. AlertTest holds the shared state: a typical test adds a site, writes email.txt and sets the
 * switches, then raises the alert and waits for its callback, because the mail needs a running
 * event loop. Tables of cases vary the setup, such as a refusing server or a missing template. The
 * last tests call playWave, openFileFromSystem and isEmail directly, with no mail involved.
 */
#include "alert_test_support.h"
#include "alerts/alert_dispatch.h"
#include "alerts/alert_wiring.h"
#include "alerts/local_machine.h"
#include "base/product_site.h"
#include "base/timestamp.h"
#include "engine/check_engine.h"
#include "support/http_server.h"
#include "support/recording_system.h"
#include "support/refused_port.h"
#include "support/smtp_server.h"
#include "support/test_certificate.h"

#include <QDir>
#include <QUrl>

#include <functional>
#include <tuple>

using namespace Qt::Literals::StringLiterals;

namespace sentrel::test {
namespace {

using Call = RecordingSystem::Call;
using Program = RecordingSystem::Program;

const QString sender = u"alerts@example.com"_s;
const QString siteAddress = u"ops@example.org"_s;
const QString hook = u"/usr/local/bin/page-me"_s;

// The members are public because the lambdas in the case tables below get an AlertTest & and
// change its server, settings or files from outside the class.
class AlertTest : public StoreTest
{
public:
    using StoreTest::dir;

    // Sets up what every alert needs but leaves the three switches alone, so a test has to call
    // switchOn itself. In the command, ~2~ becomes the site's address and ~3~ its id.
    AlertTest()
    {
        EXPECT_TRUE(server.isListening());
        useMailServer(server.port());
        changeSettings(*store, [&](Settings &values) {
            values.senderEmail = sender;
            values.soundFile = dir.file(u"alarm.wav"_s);
            values.programCommand = QString(hook + u" ~2~ ~3~"_s);
        });
    }

    // Can be called again after the constructor: the failure cases use it to point the settings at
    // a port that refuses connections.
    void useMailServer(quint16 port)
    {
        changeSettings(*store, [&](Settings &values) {
            values.smtpServer = QString(u"127.0.0.1:"_s + QString::number(port));
        });
    }

    // Sets all three switches at once, so no test depends on their defaults. A mail needs the
    // site's own alertEmail as well, which addSite sets.
    void switchOn(bool cEmail, bool cAudio, bool cProgram)
    {
        changeSettings(*store, [&](Settings &values) {
            values.emailAlerts = cEmail;
            values.soundAlerts = cAudio;
            values.programAlerts = cProgram;
        });
    }

    qint16 addSite(const QString &url, bool alertEmail, const QString &email = siteAddress)
    {
        const qint16 id = store->addSite();
        changeSite(*store, id, [&](Site &site) {
            site.url = url;
            site.alertEmail = alertEmail;
            site.email = email;
        });
        return id;
    }

    void writeTemplate(const QString &text) { store->saveFile(dir.file(u"email.txt"_s), text); }

    // Raises the alerts of one site and waits until they have all gone out.
    void alert(qint16 idSite)
    {
        // Waits for the count to rise above its earlier value rather than to reach 1, so a test
        // can raise several alerts in turn. The wait also keeps the callback, which holds this,
        // from running after the fixture is gone.
        const int before = doneCalls;
        dispatch.sendAlerts(idSite, [this] { ++doneCalls; });
        EXPECT_TRUE(waitUntil([&] { return doneCalls > before; })) << "the alerts never finished";
    }

    // What the time placeholders read at the store clock's time.
    QString dateText() const { return timestamp::toGeneralText(clock.nowUtc()); }

    SmtpServer server;
    RefusedPort refused; // a mail server that refuses connections
    RecordingSystem system;
    // Declared after system because it is built from it; members are destroyed in reverse order,
    // so the dispatch goes first.
    AlertDispatch dispatch{*store, system};
    int doneCalls = 0;
};

TEST_F(AlertTest, MailCarriesTheFilledTemplateToTheSite)
{
    // Six sites come first so that the tested one has id 7. A mail that printed a fixed or first
    // id for ~idsite~ would then fail.
    for (int i = 0; i < 6; ++i)
        store->addSite();
    const qint16 id = addSite(u"http://shop.example/"_s, true);
    ASSERT_EQ(id, 7);
    writeTemplate(u"Site ~url~ (~idsite~) failed at ~date~\n"
                  "Sent by ~localhostname~ (~localip~) for ~email~\n"_s);
    switchOn(true, false, false);

    alert(id);

    ASSERT_EQ(server.mails().size(), 1);
    const SmtpMail mail = server.lastMail();
    EXPECT_EQ(mail.mailFrom, sender.toUtf8());
    EXPECT_EQ(mail.rcptTo, QList<QByteArray>{siteAddress.toUtf8()});
    EXPECT_EQ(mail.header("Subject"), AlertDispatch::mailSubject.toUtf8());
    // The template's line feeds arrive as CR LF, and the placeholders are filled from the site,
    // the clock and this machine.
    const QString expectedBody = u"Site http://shop.example/ (7) failed at "_s + dateText()
        + u"\r\nSent by "_s + localHostName() + u" ("_s + localIpAddress() + u") for "_s
        + siteAddress + u"\r\n"_s;
    // Without mail security settings the body is followed by two more line ends. The MIME mail of
    // the next test adds one.
    EXPECT_EQ(mail.body(), (expectedBody + u"\r\n\r\n"_s).toUtf8());
    EXPECT_EQ(server.connections().first().commands.first(), "HELO " + localHostName().toUtf8());
    EXPECT_EQ(doneCalls, 1);
}

// With the mail security settings the alert goes over STARTTLS with a login,
// as a MIME mail; a refused login is announced without the password.
TEST_F(AlertTest, MailGoesOverStartTlsWithTheLoginOfTheSettings)
{
    // The server's TLS mode and login are set before the alert, since they decide how its
    // conversation runs. The settings below then have to match them for the mail to arrive.
    server.setTls(SmtpServer::Tls::StartTls);
    server.setAuth("alerts", "app-pass");
    changeSettings(*store, [&](Settings &values) {
        values.smtpSecurity = u"starttls"_s;
        values.smtpUserName = u"alerts"_s;
        values.smtpPassWord = u"app-pass"_s;
        values.smtpTrustedCert = QString::fromLatin1(testCertificate().sha256Hex());
    });
    const qint16 id = addSite(u"http://shop.example/"_s, true);
    writeTemplate(u"~url~ is down"_s);
    switchOn(true, false, false);
    QStringList announced;
    QObject::connect(&dispatch, &AlertDispatch::mailFailed, &dispatch,
        [&announced](const QString &text) { announced << text; });

    alert(id);
    EXPECT_EQ(announced, QStringList());
    ASSERT_EQ(server.mails().size(), 1);
    EXPECT_EQ(server.connections().first().authenticatedAs, "alerts");
    EXPECT_EQ(server.lastMail().header("Subject"), AlertDispatch::mailSubject.toUtf8());
    EXPECT_EQ(server.lastMail().header("MIME-Version"), "1.0");
    EXPECT_EQ(server.lastMail().body(), "http://shop.example/ is down\r\n");

    // The settings are read anew for each alert: the same dispatch now fails to log in. The
    // failure is announced once, and the server still holds the one mail from before.
    changeSettings(*store, [&](Settings &values) { values.smtpPassWord = u"old-pass"_s; });
    alert(id);
    EXPECT_EQ(announced,
        QStringList{u"Alert e-mail failed: AUTH: 535 5.7.8 Authentication credentials invalid: "
                    "check the user name and password"_s});
    EXPECT_EQ(server.mails().size(), 1);
}

// A certificate warning is the same alerts, its mail saying what runs out in
// the subject and above the template's text.
TEST_F(AlertTest, ACertificateWarningSaysSoInTheSubjectAndBody)
{
    const qint16 id = addSite(u"https://shop.example/"_s, true);
    writeTemplate(u"Site ~url~ needs a look\n"_s);
    switchOn(true, true, true);

    // Called directly, as alert() raises plain down alerts. The 9 is the number of days left,
    // which the subject and the first line of the body repeat.
    dispatch.sendCertificateWarning(id, 9, [this] { ++doneCalls; });
    ASSERT_TRUE(waitUntil([&] { return doneCalls == 1; }));

    ASSERT_EQ(server.mails().size(), 1);
    const SmtpMail mail = server.lastMail();
    EXPECT_EQ(mail.header("Subject"),
        "https://shop.example/: certificate expires in 9 days - message from sentrel");
    EXPECT_TRUE(mail.body().startsWith(
        "certificate expires in 9 days\r\n\r\nSite https://shop.example/ needs a look\r\n"))
        << mail.body().toStdString();
    EXPECT_EQ(system.sounds.size(), 1);
    // Zero days is a valid count and takes the plural form.
    EXPECT_EQ(AlertDispatch::certificateWarningText(0), u"certificate expires in 0 days"_s);
}

// A recovery goes out on the same channels; its mail says "recovered" and for
// how long the site was down.
TEST_F(AlertTest, ARecoveryGoesOutOnTheSameChannelsAndSaysSo)
{
    const qint16 id = addSite(u"http://shop.example/"_s, true);
    writeTemplate(u"~url~ is down"_s);
    switchOn(true, true, true);
    // The second row has no down time to tell: the mail then says that the site is up again,
    // instead of leaving a gap where the duration would stand.
    const struct
    {
        QString downFor;
        QString says;
    } table[] = {{u"1 hour 5 minutes"_s, u" after being down for 1 hour 5 minutes."_s},
        {QString(), u"it is up again."_s}};
    for (const auto &row : table) {
        // The recorded calls are cleared for each row, so the comparison below sees this row's
        // sound and program alone. The server's mails are not cleared, which is why two are
        // expected after the loop.
        system.calls.clear();
        const int before = doneCalls;
        dispatch.sendRecovery(id, row.downFor, [this] { ++doneCalls; });
        ASSERT_TRUE(waitUntil([&] { return doneCalls > before; }));
        const SmtpMail mail = server.lastMail();
        EXPECT_EQ(mail.header("Subject"), AlertDispatch::recoveryMailSubject.toUtf8());
        const QString body = QString::fromUtf8(mail.body());
        // The template written above says that the site is down, so the mail has to open with
        // words of its own.
        EXPECT_TRUE(body.startsWith(u"The web site http://shop.example/ has recovered"_s))
            << body.toStdString();
        EXPECT_TRUE(body.contains(row.says)) << body.toStdString();
        EXPECT_TRUE(body.contains(dateText()));
        EXPECT_EQ(system.calls, (QList<Call>{Call::Sound, Call::Program}));
    }
    EXPECT_EQ(server.mails().size(), 2);
}

// A site that turned slow, or is fast again: the same channels, the mail's
// subject saying which and its first line (and "~reason~") how fast it answered.
TEST_F(AlertTest, ASlowSiteIsAlertedAndSoIsItsSpeedComingBack)
{
    const qint16 id = addSite(u"http://shop.example/"_s, true);
    writeTemplate(u"~url~: ~reason~"_s);
    switchOn(true, true, true);
    const struct
    {
        bool fastAgain;
        QString text;
        QByteArray subject;
    } table[] = {{false, u"answered in 2400 ms, slower than 1000 ms"_s,
                     "A WEB SITE IS SLOW - message from sentrel"},
        {true, u"answered in 300 ms, within 1000 ms again"_s,
            "A WEB SITE IS FAST AGAIN - message from sentrel"}};
    // One site goes through both turns, slow and then fast again. Each row clears the calls and
    // waits for one further callback, so a late alert of the first row cannot pass for the second.
    for (const auto &row : table) {
        system.calls.clear();
        const int before = doneCalls;
        dispatch.sendSlowness(id, row.fastAgain, row.text, [this] { ++doneCalls; });
        ASSERT_TRUE(waitUntil([&] { return doneCalls > before; }));
        const SmtpMail mail = server.lastMail();
        EXPECT_EQ(mail.header("Subject"), row.subject);
        // The text is expected twice: first on a line of its own with an empty line after it, then
        // where the template has ~reason~. For the first row both read "answered in 2400 ms,
        // slower than 1000 ms".
        EXPECT_TRUE(QString::fromUtf8(mail.body())
                .startsWith(row.text + u"\r\n\r\nhttp://shop.example/: "_s + row.text))
            << mail.body().toStdString();
        EXPECT_EQ(system.calls, (QList<Call>{Call::Sound, Call::Program}));
    }
    EXPECT_EQ(server.mails().size(), 2);
}

// The mail names the program's web site, never a path on this machine: the
// help site bundled in the program directory is a file: URL.
struct WebsiteCase
{
    const char *name;
    QString ini; // sentrel.ini in the program directory; none when empty
    QByteArray website;
};

// GoogleTest finds this overload by the argument's type and prints the case's name; without it a
// failure would show the bytes of the struct.
void PrintTo(const WebsiteCase &c, std::ostream *os)
{
    *os << c.name;
}

class AlertWebsiteTest : public AlertTest, public ::testing::WithParamInterface<WebsiteCase>
{
};

TEST_P(AlertWebsiteTest, NamesThePublicWebSite)
{
    // The ini file has to be there before the alert is raised. With an empty ini no file is
    // written, which tests the default.
    if (!GetParam().ini.isEmpty())
        store->saveFile(dir.file(u"sentrel.ini"_s), GetParam().ini);
    const qint16 id = addSite(u"http://shop.example/"_s, true);
    writeTemplate(u"~url~ is down"_s);
    switchOn(true, false, false);

    alert(id);

    ASSERT_EQ(server.mails().size(), 1);
    EXPECT_EQ(server.lastMail().header("Website"), GetParam().website);
}

// A web root from the ini file goes into the header with "/coding" added. A file: root gives the
// same public address as having no ini file, so a local path does not reach the recipient.
INSTANTIATE_TEST_SUITE_P(Roots, AlertWebsiteTest,
    ::testing::Values(
        WebsiteCase{"BundledHelpSite", QString(), "https://sentrel.example.org/coding"},
        WebsiteCase{"WebRootInSentrelIni",
            u"[General]\nproductSiteRoot=https://help.example.net\n"_s,
            "https://help.example.net/coding"},
        WebsiteCase{"FileRootInSentrelIni", u"[General]\nproductSiteRoot=file:///home/me/help\n"_s,
            "https://sentrel.example.org/coding"}),
    [](const auto &info) { return std::string(info.param.name); });

// The mail says why the site is down: "~reason~" is the failure text, or the
// compare rule's reason.
TEST_F(AlertTest, TheReasonFillsItsPlaceholder)
{
    const qint16 id = addSite(u"http://shop.example/"_s, true);
    writeTemplate(u"~url~ is down: ~reason~\n"_s);
    switchOn(true, false, true);
    // The quotes round ~reason~ keep a reason of several words together as one program argument.
    changeSettings(*store,
        [&](Settings &values) { values.programCommand = QString(hook + u" \"~reason~\""_s); });

    // The reason holds the text ~url~ itself. It has to come through unchanged in the mail and in
    // the program argument, which shows that filled-in values are not searched for placeholders.
    dispatch.sendAlerts(
        id, [this] { ++doneCalls; }, u"pattern not found: ~url~"_s);
    ASSERT_TRUE(waitUntil([&] { return doneCalls == 1; }));

    ASSERT_EQ(server.mails().size(), 1);
    EXPECT_EQ(server.lastMail().body(),
        "http://shop.example/ is down: pattern not found: ~url~\r\n\r\n\r\n");
    EXPECT_EQ(system.programs, (QList<Program>{{hook, {u"pattern not found: ~url~"_s}}}));
}

// A site's URL that holds a placeholder reaches the alerts as it is.
TEST_F(AlertTest, AValueIsNeverFilledAgain)
{
    // The address contains two real placeholder names. Filling the template one placeholder after
    // the other over the whole text would replace them too and send a broken address.
    const QString url = u"http://x.example/?to=~email~&at=~date~"_s;
    const qint16 id = addSite(url, true);
    writeTemplate(u"~url~ for ~email~"_s);
    switchOn(true, false, true);
    // The long form ~url~ and the short form ~2~ stand for the same value, so the program gets the
    // address twice.
    changeSettings(
        *store, [&](Settings &values) { values.programCommand = QString(hook + u" ~url~ ~2~"_s); });

    alert(id);

    ASSERT_EQ(server.mails().size(), 1);
    EXPECT_EQ(server.lastMail().body(), (url + u" for "_s + siteAddress + u"\r\n\r\n"_s).toUtf8());
    EXPECT_EQ(system.programs, (QList<Program>{{hook, {url, url}}}));
}

// Through the check engine, as the window and --check-now raise them: the
// mail's reason is the one --check-now prints for the site.
TEST_F(AlertTest, ACheckedSitesMailStatesWhyItIsDown)
{
    HttpServer web;
    ASSERT_TRUE(web.isListening());
    addSite(web.url(u"/close"_s), true);
    writeTemplate(u"~url~ is down: ~reason~"_s);
    switchOn(true, false, false);
    CheckEngine engine(*store, newTransferSession());
    // Connected before checking starts, so that the first result already raises its alert.
    sendAlertsThrough(engine, dispatch);
    QString printed;
    QObject::connect(&engine, &CheckEngine::siteChecked, &engine,
        [&printed](qint16, const QString &, SiteCondition, const QString &failure) {
            printed = failureReason(failure);
        });

    engine.startChecking();
    // The callback is not at hand here, as the wiring raises the alert, so the arrival of the mail
    // is what the test waits for.
    ASSERT_TRUE(waitUntil([&] { return !server.mails().isEmpty(); }));
    // Checking stops before the comparison, so that a further pass does not change printed or the
    // last mail.
    engine.stopChecking();

    // The mail is compared with printed, so printed itself has to be a real reason first: two
    // empty texts would match as well, and "content differs" would be the wrong cause.
    EXPECT_FALSE(printed.isEmpty());
    EXPECT_NE(printed, u"content differs"_s);
    EXPECT_EQ(server.lastMail().body(),
        (web.url(u"/close"_s) + u" is down: "_s + printed + u"\r\n\r\n"_s).toUtf8());
    EXPECT_EQ(server.lastMail().rcptTo, QList<QByteArray>{siteAddress.toUtf8()});
}

// The bundled template states the reason and claims nothing it cannot know.
TEST(BundledTemplateTest, StatesTheReasonAndNothingElse)
{
    // Reads the template from the source tree's resources, not from a test directory, so an edit
    // to the shipped text is checked. No store or server is needed, hence a plain TEST.
    QFile bundled(QStringLiteral(SENTREL_RESOURCES_DIR "/email.txt"));
    ASSERT_TRUE(bundled.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(bundled.readAll());
    EXPECT_TRUE(text.contains(u"~reason~"_s)) << text.toStdString();
    // The words are searched for without regard to case, so a claim at the start of a sentence is
    // found too.
    for (const QString &claim : {u"did not match"_s, u"reference"_s})
        EXPECT_FALSE(text.contains(claim, Qt::CaseInsensitive)) << claim.toStdString();
}

// cEmail, the site's alertEmail, cAudio, cProgram.
using Switches = std::tuple<bool, bool, bool, bool>;

class AlertSwitchTest : public AlertTest, public ::testing::WithParamInterface<Switches>
{
};

// Builds the expected result from the four switches and compares both the calls made and their
// order.
TEST_P(AlertSwitchTest, EachAlertFollowsItsSwitchesInOrder)
{
    const auto [cEmail, alertEmail, cAudio, cProgram] = GetParam();
    const qint16 id = addSite(u"http://shop.example/"_s, alertEmail);
    writeTemplate(u"~url~ is down"_s);
    switchOn(cEmail, cAudio, cProgram);
    QList<qsizetype> mailsSeenAtCall;
    // Notes how many mails the server has at the moment of each call. The counts at the end could
    // not show the order, since they are the same whether the sound came before or after the mail.
    system.onCall = [&](Call) { mailsSeenAtCall.append(server.mails().size()); };

    alert(id);

    // Both the general switch and the site's own have to be on. With either one off, the server
    // must not even see a connection.
    const bool mailExpected = cEmail && alertEmail;
    EXPECT_EQ(server.connectionCount(), mailExpected ? 1 : 0);
    EXPECT_EQ(server.mails().size(), mailExpected ? 1 : 0);
    QList<Call> expectedCalls;
    if (cAudio)
        expectedCalls << Call::Sound;
    if (cProgram)
        expectedCalls << Call::Program;
    // The list is compared as a whole, so the sound has to come before the program when both are
    // on.
    EXPECT_EQ(system.calls, expectedCalls);
    for (const qsizetype seen : mailsSeenAtCall)
        EXPECT_EQ(seen, mailExpected ? 1 : 0) << "the mail goes out before the other alerts";
    if (cAudio) {
        EXPECT_EQ(system.sounds, QStringList{dir.file(u"alarm.wav"_s)});
    }
    if (cProgram) {
        EXPECT_EQ(system.programs,
            (QList<Program>{{hook, {u"http://shop.example/"_s, QString::number(id)}}}));
    }
    EXPECT_EQ(doneCalls, 1);
}

// Four switches give 2 * 2 * 2 * 2 = 16 cases. The name is put together from the values, such as
// "MailOnSiteOffSoundOnProgramOff", so that each case has a name of its own, as GoogleTest
// requires.
INSTANTIATE_TEST_SUITE_P(Combinations, AlertSwitchTest,
    ::testing::Combine(::testing::Bool(), ::testing::Bool(), ::testing::Bool(), ::testing::Bool()),
    [](const auto &info) {
        const Switches &s = info.param;
        return std::string(std::get<0>(s) ? "MailOn" : "MailOff")
            + (std::get<1>(s) ? "SiteOn" : "SiteOff") + (std::get<2>(s) ? "SoundOn" : "SoundOff")
            + (std::get<3>(s) ? "ProgramOn" : "ProgramOff");
    });

// A mail that cannot be composed or delivered holds up nothing after it.
struct UnsentMailCase
{
    const char *name;
    // Brings about the failure in the fixture of the running test, which does not exist yet when
    // the table is built.
    std::function<void(AlertTest &)> setup;
    // Whether the failure comes late enough for the server to see a connection.
    bool connects;
};

void PrintTo(const UnsentMailCase &c, std::ostream *os)
{
    *os << c.name;
}

class AlertUnsentMailTest : public AlertTest, public ::testing::WithParamInterface<UnsentMailCase>
{
};

TEST_P(AlertUnsentMailTest, SoundAndProgramStillFollow)
{
    const qint16 id = addSite(u"http://shop.example/"_s, true);
    writeTemplate(u"~url~ is down"_s);
    switchOn(true, true, true);
    // Runs after the template and the switches are in place, because it takes one of these
    // conditions away. Run earlier, it would have its removal of email.txt undone by
    // writeTemplate.
    GetParam().setup(*this);

    // Covers the wait as well: the callback has to come even though the mail failed, or alert()
    // reports that the alerts never finished.
    EXPECT_NO_THROW(alert(id));

    EXPECT_EQ(server.connectionCount() > 0, GetParam().connects);
    EXPECT_EQ(system.calls, (QList<Call>{Call::Sound, Call::Program}));
    EXPECT_EQ(doneCalls, 1);
}

// The first three failures happen before the server can take part, so no connection is expected. A
// rejected recipient is an answer within the conversation, so there the connection is made.
INSTANTIATE_TEST_SUITE_P(Failures, AlertUnsentMailTest,
    ::testing::Values(UnsentMailCase{"TemplateMissing",
                          [](AlertTest &t) { QFile::remove(t.dir.file(u"email.txt"_s)); }, false},
        UnsentMailCase{"TemplateUnreadable",
            [](AlertTest &t) {
                QFile::remove(t.dir.file(u"email.txt"_s));
                // A directory in the file's place exists but cannot be read as a file, whatever
                // rights the user running the tests has. The file goes first, since mkdir fails on
                // a name in use.
                QDir(t.dir.path()).mkdir(u"email.txt"_s);
            },
            false},
        UnsentMailCase{
            "ServerRefuses", [](AlertTest &t) { t.useMailServer(t.refused.port()); }, false},
        UnsentMailCase{"ServerRejectsRecipient",
            [](AlertTest &t) { t.server.setReply("RCPT", "550 5.1.1 no such user\r\n"); }, true}),
    [](const auto &info) { return std::string(info.param.name); });

// A mail that did not go out is announced and kept, with the step and the
// server's reply (or why no mail was composed).
struct FailedMailCase
{
    const char *name;
    std::function<void(AlertTest &)> setup;
    // A function rather than a text, because some reasons name the port or the directory, which
    // are known once the fixture exists.
    std::function<QString(AlertTest &)> reason;
};

void PrintTo(const FailedMailCase &c, std::ostream *os)
{
    *os << c.name;
}

class AlertFailedMailTest : public AlertTest, public ::testing::WithParamInterface<FailedMailCase>
{
};

// Checks both ways a failure is reported, the signal and the kept list. The signal's text has a
// prefix in front of the reason; the kept entry has the reason alone, with the site's address and
// the time beside it.
TEST_P(AlertFailedMailTest, IsAnnouncedAndKept)
{
    const qint16 id = addSite(u"http://shop.example/"_s, true);
    writeTemplate(u"~url~ is down"_s);
    switchOn(true, false, false);
    GetParam().setup(*this);
    QStringList announced;
    QObject::connect(&dispatch, &AlertDispatch::mailFailed, &dispatch,
        [&announced](const QString &text) { announced << text; });

    alert(id);

    const QString reason = GetParam().reason(*this);
    EXPECT_EQ(announced, QStringList{u"Alert e-mail failed: "_s + reason});
    const QList<AlertDispatch::MailFailure> kept = dispatch.mailFailures();
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(kept[0].url, u"http://shop.example/"_s);
    EXPECT_EQ(kept[0].reason, reason);
    // The store's clock moves when a test advances it, so the time can be compared exactly.
    EXPECT_EQ(kept[0].when, clock.nowUtc());
}

// The reason is the SMTP step, a colon and the server's reply without its line end. A 451, which
// SMTP defines as temporary, is announced just like a permanent 550.
INSTANTIATE_TEST_SUITE_P(Failures, AlertFailedMailTest,
    ::testing::Values(
        FailedMailCase{"RecipientRejected",
            [](AlertTest &t) { t.server.setReply("RCPT", "550 5.1.1 no such user\r\n"); },
            [](AlertTest &) { return u"RCPT TO: 550 5.1.1 no such user"_s; }},
        FailedMailCase{"TemporaryFailure",
            [](AlertTest &t) { t.server.setReply("MAIL", "451 4.3.0 try later\r\n"); },
            [](AlertTest &) { return u"MAIL FROM: 451 4.3.0 try later"_s; }},
        FailedMailCase{"ServerRefuses", [](AlertTest &t) { t.useMailServer(t.refused.port()); },
            [](AlertTest &t) {
                // The port comes from the fixture, so the expected text is put together at run
                // time.
                return u"connecting to %1: Connection refused"_s.arg(t.refused.hostAndPort());
            }},
        FailedMailCase{"TemplateMissing",
            [](AlertTest &t) { QFile::remove(t.dir.file(u"email.txt"_s)); },
            [](AlertTest &t) -> QString {
                return u"the template cannot be read: File not found: "_s
                    + t.dir.file(u"email.txt"_s);
            }}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(AlertTest, ASentMailIsNotAFailureAndOnlyTheLatestFailuresAreKept)
{
    const qint16 id = addSite(u"http://shop.example/"_s, true);
    writeTemplate(u"~url~ is down"_s);
    switchOn(true, false, false);
    int announced = 0;
    QObject::connect(
        &dispatch, &AlertDispatch::mailFailed, &dispatch, [&announced] { ++announced; });

    // Sent while the server still accepts mail, to show that success leaves the list empty and the
    // signal silent.
    alert(id);
    EXPECT_EQ(announced, 0);
    EXPECT_TRUE(dispatch.mailFailures().isEmpty());

    server.setReply("RCPT", "550 5.1.1 no such user\r\n");
    // Two failures more than the list holds, so that the two oldest have to drop out while all are
    // still announced.
    for (int i = 0; i < AlertDispatch::keptMailFailures + 2; ++i) {
        // A minute passes before each failure, so that the times tell the entries apart.
        clock.advanceSeconds(60);
        alert(id);
    }
    EXPECT_EQ(announced, AlertDispatch::keptMailFailures + 2);
    const QList<AlertDispatch::MailFailure> kept = dispatch.mailFailures();
    ASSERT_EQ(kept.size(), AlertDispatch::keptMailFailures);
    EXPECT_EQ(kept.first().when, clock.nowUtc()) << "newest first";
    // With a limit of 3, say, five failures at minutes 1 to 5 would leave 5, 4 and 3: the last
    // entry is 60 * (3 - 1) seconds older than the newest.
    EXPECT_EQ(
        kept.last().when, clock.nowUtc().addSecs(-60 * (AlertDispatch::keptMailFailures - 1)));
}

// No site has id 99, so there is no address to send a mail to. The other alerts still go out and
// the callback still comes.
TEST_F(AlertTest, UnknownSiteSendsNoMailButSoundAndProgramWithEmptyValues)
{
    writeTemplate(u"~url~ is down"_s);
    switchOn(true, true, true);
    changeSettings(*store,
        [&](Settings &values) { values.programCommand = QString(hook + u" ~2~ ~4~ ~3~"_s); });

    alert(99);

    EXPECT_EQ(server.connectionCount(), 0);
    EXPECT_EQ(system.sounds.size(), 1);
    // Values that are missing become empty arguments instead of being dropped, so the id stays in
    // third place for the program.
    EXPECT_EQ(system.programs, (QList<Program>{{hook, {QString(), QString(), u"99"_s}}}));
    EXPECT_EQ(doneCalls, 1);
}

TEST_F(AlertTest, AlertsForSeveralSitesGoOutOneAfterTheOther)
{
    const qint16 first = addSite(u"http://a.example/"_s, true, u"a@example.org"_s);
    const qint16 second = addSite(u"http://b.example/"_s, true, u"b@example.org"_s);
    writeTemplate(u"~url~ is down"_s);
    switchOn(true, false, true);
    QList<QByteArray> commands;
    // The first four letters name the SMTP command, so "MAIL FROM:..." is recorded as "MAIL" and
    // the addresses do not matter.
    QObject::connect(&server, &SmtpServer::commandReceived, &server,
        [&](const QByteArray &line) { commands.append(line.left(4)); });
    QList<qint16> finished;

    // Neither call waits for the other: the second alert is raised while the first may still be
    // under way, so the dispatch has to queue it.
    dispatch.sendAlerts(first, [&] { finished.append(first); });
    dispatch.sendAlerts(second, [&] { finished.append(second); });

    ASSERT_TRUE(waitUntil([&] { return finished.size() == 2; }));
    EXPECT_EQ(finished, (QList<qint16>{first, second}));
    const QList<QByteArray> one{"HELO", "MAIL", "RCPT", "DATA", "QUIT"};
    // Two conversations at once would mix their commands, such as HELO twice in a row. One full
    // set after the other shows that the second began when the first was over.
    EXPECT_EQ(commands, one + one) << "the conversations never overlap";
    ASSERT_EQ(server.mails().size(), 2);
    EXPECT_EQ(server.mails()[0].rcptTo, QList<QByteArray>{"a@example.org"});
    EXPECT_EQ(server.mails()[1].rcptTo, QList<QByteArray>{"b@example.org"});
    EXPECT_EQ(system.programs,
        (QList<Program>{{hook, {u"http://a.example/"_s, QString::number(first)}},
            {hook, {u"http://b.example/"_s, QString::number(second)}}}));
}

TEST_F(AlertTest, ValuesNeverAddOrChangeProgramArguments)
{
    // Holds blanks, both kinds of quotes and characters with a meaning to a shell. It has to
    // arrive as one argument, letter for letter.
    const QString hostileUrl
        = u"http://x.example/a b \"quoted\" 'single'; rm -rf ~ && echo $HOME"_s;
    const qint16 id = addSite(hostileUrl, false, u"ops@example.org; reboot"_s);
    switchOn(false, false, true);
    changeSettings(*store, [&](Settings &values) {
        // The command has blanks at both ends, a quoted program path with a blank, placeholders
        // alone and within an argument, and one in quotes.
        values.programCommand
            = u"  \"/opt/alert tools/page-me\" --site=~idsite~ ~url~ \"~2~\" ~email~ ~1~ \"at ~date~\"  "_s;
    });

    alert(id);

    // The command is split into arguments before the values are filled in, so its six arguments
    // stay six. The email value keeps its blank and semicolon without starting a new argument.
    const QStringList arguments{u"--site="_s + QString::number(id), hostileUrl, hostileUrl,
        u"ops@example.org; reboot"_s, dateText(), u"at "_s + dateText()};
    EXPECT_EQ(system.programs, (QList<Program>{{u"/opt/alert tools/page-me"_s, arguments}}));
}

TEST_F(AlertTest, BlankProgramStartsNothing)
{
    const qint16 id = addSite(u"http://shop.example/"_s, false);
    switchOn(false, false, true);
    changeSettings(*store, [&](Settings &values) { values.programCommand = u"   "_s; });

    // With nothing to start, the alert still has to call back, or the alerts queued behind it
    // would wait for good.
    alert(id);
    // The test run takes its command as a parameter instead of from the settings, and a blank one
    // starts nothing either. It takes no callback, so doneCalls stays at 1.
    dispatch.testShellExecuteAlert(u"  "_s);

    EXPECT_TRUE(system.programs.isEmpty());
    EXPECT_EQ(doneCalls, 1);
}

// The test run of the program alert: site 27 at productSiteRoot.
struct TestRunCase
{
    const char *name;
    QString ini; // sentrel.ini in the program directory; none when empty
    // Gets the test's directory, as the expected root may be that directory itself.
    std::function<QString(const QString &programDirectory)> root;
};

void PrintTo(const TestRunCase &c, std::ostream *os)
{
    *os << c.name;
}

class TestRunTest : public AlertTest, public ::testing::WithParamInterface<TestRunCase>
{
};

TEST_P(TestRunTest, StartsTheTemplateWithSampleValues)
{
    if (!GetParam().ini.isEmpty())
        store->saveFile(dir.file(u"sentrel.ini"_s), GetParam().ini);
    const QString root = GetParam().root(dir.path());

    // The blanks round the command are dropped. The placeholders stand in reverse order, so the
    // arguments have to follow the command and not the numbering.
    dispatch.testShellExecuteAlert(u"  /usr/bin/alert-hook ~3~ ~2~  "_s);

    EXPECT_EQ(system.programs, (QList<Program>{{u"/usr/bin/alert-hook"_s, {u"27"_s, root}}}));
}

// With no ini file the sample address is the program directory as a file: URL. The mail's header
// differs here: it falls back to the public web site.
INSTANTIATE_TEST_SUITE_P(Roots, TestRunTest,
    ::testing::Values(TestRunCase{"BundledHelpSite", QString(),
                          [](const QString &d) { return QUrl::fromLocalFile(d).toString(); }},
        TestRunCase{"FromSentrelIni", u"[General]\nproductSiteRoot=https://help.example.net\n"_s,
            [](const QString &) { return u"https://help.example.net"_s; }}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(AlertTest, TestRunFillsEveryLongAndShortForm)
{
    dispatch.testShellExecuteAlert(hook
        + u" ~date~ ~url~ ~idsite~ ~email~ ~localhostname~ ~localip~ ~1~ ~2~ ~3~ ~4~ ~5~ ~6~"_s);

    const QString root = productSiteRoot(dir.path());
    // The six values in the order of ~1~ to ~6~. The command names the long forms in that same
    // order first, so the list is expected twice. A test run has no site of its own, so the
    // sender's address fills ~email~.
    const QStringList values{dateText(), root, u"27"_s, sender, localHostName(), localIpAddress()};
    EXPECT_EQ(system.programs, (QList<Program>{{hook, values + values}}));
}

struct PlayCase
{
    bool played;
    qint32 answer;
};

class PlayWaveTest : public AlertTest, public ::testing::WithParamInterface<PlayCase>
{
};

// The file is not created: playWave hands the path on as it is, blank and subdirectory included,
// and turns the system's answer into 1 or 0.
TEST_P(PlayWaveTest, AnswersWhetherTheSoundStarted)
{
    system.playSoundAnswer = GetParam().played;
    const QString path = dir.file(u"sounds/site down.wav"_s);

    EXPECT_EQ(dispatch.playWave(path), GetParam().answer);
    EXPECT_EQ(system.sounds, QStringList{path});
}

INSTANTIATE_TEST_SUITE_P(Answers, PlayWaveTest,
    ::testing::Values(PlayCase{true, 1}, PlayCase{false, 0}),
    [](const auto &info) { return std::string(info.param.played ? "Played" : "NotPlayed"); });

TEST_F(AlertTest, NeverPlaysADatabaseFile)
{
    // The directory has to exist for the path through "sounds/.." below to lead back to the
    // database.
    QDir().mkpath(dir.file(u"sounds"_s));
    for (const char *name : {"backup.db", "temp.db-journal"}) {
        QFile file(dir.file(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // Covers the database with its side files, other files with database endings, and a detour
    // through a subdirectory that a comparison of the plain path text would miss.
    for (const char *name : {"sentrel.db", "sentrel.db-wal", "sentrel.db-shm", "backup.db",
             "temp.db-journal", "sounds/../sentrel.db"})
        EXPECT_EQ(dispatch.playWave(dir.file(QString::fromLatin1(name))), 0) << name;
    // The answer 0 could also mean that the sound failed to start, so this checks that the system
    // was not asked at all.
    EXPECT_EQ(system.sounds, QStringList());
}

struct OpenCase
{
    const char *name;
    QString target;
    QUrl opened;
};

void PrintTo(const OpenCase &c, std::ostream *os)
{
    *os << c.name;
}

class OpenFileTest : public AlertTest, public ::testing::WithParamInterface<OpenCase>
{
};

TEST_P(OpenFileTest, OpensUrlsAsTheyAreAndPathsAsFiles)
{
    dispatch.openFileFromSystem(GetParam().target);
    EXPECT_EQ(system.urls, QList<QUrl>{GetParam().opened});
}

// The paths with a blank and with "#" show why a path needs QUrl::fromLocalFile: read as a URL,
// everything from the "#" on would be a fragment and the file name would be cut short.
INSTANTIATE_TEST_SUITE_P(Targets, OpenFileTest,
    ::testing::Values(OpenCase{"WebPage", u"https://shop.example/cart?id=3&x=1"_s,
                          QUrl(u"https://shop.example/cart?id=3&x=1"_s)},
        OpenCase{"FileUrl", u"file:///tmp/reports/report.html"_s,
            QUrl(u"file:///tmp/reports/report.html"_s)},
        OpenCase{"MailTo", u"mailto:ops@example.org"_s, QUrl(u"mailto:ops@example.org"_s)},
        OpenCase{"PlainPath", u"/tmp/report.html"_s, QUrl::fromLocalFile(u"/tmp/report.html"_s)},
        OpenCase{"PathWithBlanks", u"/tmp/my reports/report.html"_s,
            QUrl::fromLocalFile(u"/tmp/my reports/report.html"_s)},
        OpenCase{"PathWithHash", u"/tmp/report #2.html"_s,
            QUrl::fromLocalFile(u"/tmp/report #2.html"_s)}),
    [](const auto &info) { return std::string(info.param.name); });

struct AddressCase
{
    const char *name;
    QString address;
    bool valid;
};

void PrintTo(const AddressCase &c, std::ostream *os)
{
    *os << c.name;
}

class IsEmailTest : public ::testing::TestWithParam<AddressCase>
{
};

// Needs no fixture, as isEmail is static and judges the text alone.
TEST_P(IsEmailTest, JudgesTheAddress)
{
    EXPECT_EQ(AlertDispatch::isEmail(GetParam().address), GetParam().valid)
        << GetParam().address.toStdString();
}

// The pairs mark the limits: five characters pass and four do not; up to three may follow the last
// period, so "info" fails while an ending period passes. The period may stand before the "@": in
// "ab.c@d" the three characters "c@d" follow it. An underscore passes before the "@" and fails
// after it.
INSTANTIATE_TEST_SUITE_P(Addresses, IsEmailTest,
    ::testing::Values(AddressCase{"FiveCharacters", u"a@b.c"_s, true},
        AddressCase{"Capitals", u"OPS@EXAMPLE.COM"_s, true},
        AddressCase{"Digits", u"123@456.789"_s, true},
        AddressCase{"EndsInPeriod", u"ops@example."_s, true},
        AddressCase{"UnderscoreBeforeAt", u"first_last@example.com"_s, true},
        AddressCase{"HyphenAnywhere", u"first-last@my-shop.org"_s, true},
        AddressCase{"StartsWithAt", u"@example.org"_s, true},
        AddressCase{"OnlyPeriodBeforeAt", u"ab.c@d"_s, true},
        AddressCase{"FourCharacters", u"a@b."_s, false}, AddressCase{"Empty", QString(), false},
        AddressCase{"NoPeriod", u"ops@example"_s, false},
        AddressCase{"NoAt", u"ops.example.org"_s, false},
        AddressCase{"FourAfterLastPeriod", u"ops@example.info"_s, false},
        AddressCase{"UnderscoreAfterAt", u"ops@my_shop.org"_s, false},
        AddressCase{"TwoAts", u"ops@home@example.org"_s, false},
        AddressCase{"BlankInside", u"ops team@example.org"_s, false},
        AddressCase{"TrailingBlank", u"ops@example.org "_s, false},
        AddressCase{"Apostrophe", u"o'brien@example.org"_s, false},
        AddressCase{"Exclamation", u"ops!@example.org"_s, false},
        AddressCase{"AccentedLetter", u"jos\u00e9@example.org"_s, false}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace sentrel::test
