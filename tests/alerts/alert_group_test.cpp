// Grouped alerts through real check passes and the SMTP fixture, with time on
// the store's clock: which mails, sounds and program runs each case brings.
#include "alert_pass_fixture.h"
#include "base/timestamp.h"

#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace sentrel::test {
namespace {

// Each case adds three sites to the store, and each step moves the clock, repoints some sites at
// the failing or the right page, runs a pass and compares the subjects of the mails so far. Alerts
// thus travel from the engine through the dispatch to the SMTP fixture, while sounds and programs
// are counted once the dispatch is idle. A second fixture leaves the engine out and hands alerts
// straight to the dispatch to check the text of one grouped mail.
const QString ops = u"ops@example.org"_s;
const QString webTeam = u"web@example.org"_s;

// One step of a case: the clock moves on, then sites turn (a pass over the
// sites whose page is now the error page or the right one), then the mails
// counted since the case began are these subjects.
struct GroupStep
{
    // Counted from the step before: steps of 0, 59 and 1 stand at 0, 59 and 60 seconds.
    int secondsLater;
    std::vector<int> down; // sites (0, 1, 2) whose page fails from now on
    std::vector<int> up; // sites whose page is right again
    std::vector<const char *> subjects; // every mail so far, in order; waited for
};

struct GroupCase
{
    // Also the test's name, so letters and digits only; the constructor compares it with
    // "TwoAddresses" to give the third site the other address.
    std::string name;
    // With 0 nothing is grouped: three sites down in one pass bring three mails and three sounds.
    int groupSeconds;
    std::vector<GroupStep> steps;
    // Counted by window, not by mail: TwoAddresses sends two mails but sounds once.
    int sounds; // at the end
    // Grouping does not reduce these: two sites down and then up again make 4.
    int programs;
};

// GoogleTest finds this by argument lookup and prints the name in place of the object's bytes.
void PrintTo(const GroupCase &c, std::ostream *os)
{
    *os << c.name;
}

class AlertGroupTest : public AlertPassTest, public ::testing::WithParamInterface<GroupCase>
{
protected:
    AlertGroupTest()
    {
        changeSettings(*store, [&](Settings &values) {
            values.soundAlerts = true;
            values.programAlerts = true;
            values.soundFile = dir.file(u"alarm.wav"_s);
            values.programCommand = u"/usr/local/bin/page-me ~idsite~"_s;
            values.alertGroupSeconds = GetParam().groupSeconds;
        });
        for (int n = 0; n < 3; ++n) {
            // No repeat within a case: each alert is a turn.
            const qint16 id
                = addMailingSite(n == 2 && GetParam().name == "TwoAddresses" ? webTeam : ops);
            // Must come before point(), which looks the id up by the site's number.
            ids.append(id);
            changeSite(*store, id, [&](Site &site) { site.alertRecovery = true; });
            point(n, u"/up"_s);
        }
    }

    // Changes only the stored address, so the turn is noticed at the next pass. Both pages answer
    // 200; a site fails because /down differs from its reference. The query keeps the three
    // addresses apart, as in /down?site=1.
    void point(int n, const QString &path)
    {
        changeSite(*store, ids[n], [&](Site &site) {
            site.url = web.url(path) + u"?site="_s + QString::number(n);
        });
    }

    QStringList subjects() const
    {
        QStringList all;
        for (const SmtpMail &sent : mail.mails())
            all << QString::fromUtf8(sent.header("Subject"));
        return all;
    }

    QList<qint16> ids;
};

TEST_P(AlertGroupTest, SendsTheAlertsOfAWindowTogether)
{
    int n = 0;
    for (const GroupStep &step : GetParam().steps) {
        ++n;
        clock.advanceSeconds(step.secondsLater);
        for (const int site : step.down)
            point(site, u"/down"_s);
        for (const int site : step.up)
            point(site, u"/up"_s);
        // Without a turn no pass runs, so a mail that appears in such a step was released by the
        // clock alone.
        if (!step.down.empty() || !step.up.empty()) {
            ASSERT_TRUE(passOverAll()) << "step " << n;
        }
        QStringList expected;
        for (const char *subject : step.subjects)
            expected << QString::fromLatin1(subject);
        // At least, not exactly: a surplus mail ends the wait too, and the comparison below then
        // shows both lists.
        ASSERT_TRUE(waitUntil([&] { return mail.mails().size() >= expected.size(); }))
            << "step " << n << ": " << subjects().join(u" | "_s).toStdString();
        EXPECT_EQ(subjects(), expected) << "step " << n;
    }
    // The waits above cover mails only; sounds and programs are final once the dispatch is idle.
    ASSERT_TRUE(dispatchIdle());
    EXPECT_EQ(system.sounds.size(), GetParam().sounds);
    EXPECT_EQ(system.programs.size(), GetParam().programs) << "one a site and alert";
}

// The subject when a group holds one alert; one site down plus one recovery already takes the
// counted form, "1 WEB SITE IS DOWN".
const char *const single = "A WEB SITE ERROR HAS OCCURED - message from sentrel";

// A window runs from its first alert and later ones do not extend it. In
// OneDownOneUpWithinTheWindow site 0 fails at 70 seconds, site 1 recovers at 100, and both go out
// together at 130.
INSTANTIATE_TEST_SUITE_P(Table, AlertGroupTest,
    ::testing::ValuesIn(std::vector<GroupCase>{
        {"Off", 0, {{0, {0, 1, 2}, {}, {single, single, single}}}, 3, 3},
        {"ThreeDownInOnePass", 60,
            {{0, {0, 1, 2}, {}, {}}, {59, {}, {}, {}},
                {1, {}, {}, {"3 WEB SITES ARE DOWN - message from sentrel"}}},
            1, 3},
        {"OneDownOneUpWithinTheWindow", 60,
            {{0, {1}, {}, {}}, {60, {}, {}, {single}}, {10, {0}, {}, {single}},
                {30, {}, {1}, {single}},
                {30, {}, {}, {single, "1 WEB SITE IS DOWN - message from sentrel"}}},
            2, 3},
        {"AnAlertAfterTheWindow", 60,
            {{0, {0}, {}, {}}, {60, {}, {}, {single}}, {5, {1}, {}, {single}},
                {60, {}, {}, {single, single}}},
            2, 2},
        {"TwoAddresses", 60,
            {{0, {0, 1, 2}, {}, {}},
                {60, {}, {}, {"2 WEB SITES ARE DOWN - message from sentrel", single}}},
            1, 3},
        {"RecoveriesAlone", 60,
            {{0, {0, 1}, {}, {}}, {60, {}, {}, {"2 WEB SITES ARE DOWN - message from sentrel"}},
                {0, {}, {0, 1}, {"2 WEB SITES ARE DOWN - message from sentrel"}},
                {60, {}, {},
                    {"2 WEB SITES ARE DOWN - message from sentrel",
                        "2 WEB SITES HAVE RECOVERED - message from sentrel"}}},
            2, 4},
    }),
    [](const auto &info) { return info.param.name; });

// The body of a grouped mail lists each down site with its reason and since
// when, then the recoveries; sent at once on asking, as the command line asks.
class GroupedMailTest : public StoreTest
{
protected:
    GroupedMailTest()
    {
        changeSettings(*store, [&](Settings &values) {
            values.smtpServer = u"127.0.0.1:"_s + QString::number(mail.port());
            values.emailAlerts = true;
            // The test never advances the clock, so this window cannot run out and only
            // sendGroupNow() releases the mail.
            values.alertGroupSeconds = 300;
        });
    }

    // Needs no page or reference, since no pass runs here; the address only has to appear in the
    // mail.
    qint16 addSite(const QString &url)
    {
        const qint16 id = store->addSite();
        changeSite(*store, id, [&](Site &site) {
            site.url = url;
            site.alertEmail = true;
            site.email = ops;
        });
        return id;
    }

    SmtpServer mail;
    // Declared before the dispatch, which is built on it and is destroyed first.
    RecordingSystem system;
    AlertDispatch dispatch{*store, system};
};

TEST_F(GroupedMailTest, ListsTheSitesTheirReasonsAndSinceWhen)
{
    const qint16 shop = addSite(u"http://shop.example/"_s);
    const qint16 blog = addSite(u"http://blog.example/"_s);
    const qint16 wiki = addSite(u"http://wiki.example/"_s);
    // Two minutes back, so the two sites' times differ and a body giving both the sending time
    // would fail.
    const QDateTime since = clock.nowUtc().addSecs(-120);
    int done = 0;
    dispatch.sendAlerts(shop, [&] { ++done; }, u"Connection refused"_s, since);
    dispatch.sendAlerts(blog, [&] { ++done; }, u"content differs"_s, clock.nowUtc());
    dispatch.sendRecovery(wiki, u"5 minutes"_s, [&] { ++done; });
    // No waiting comes before this, so the callbacks must have run within the three calls.
    EXPECT_EQ(done, 3) << "the checks wait for no grouped alert";
    EXPECT_TRUE(mail.mails().isEmpty());

    dispatch.sendGroupNow();
    ASSERT_TRUE(waitUntil([&] { return mail.mails().size() == 1; }));
    const SmtpMail sent = mail.lastMail();
    // Counts the down sites only; the recovery shares the mail but shows in its body.
    EXPECT_EQ(sent.header("Subject"), "2 WEB SITES ARE DOWN - message from sentrel");
    EXPECT_EQ(sent.rcptTo, QList<QByteArray>{ops.toUtf8()});
    const QString body = QString::fromUtf8(sent.body());
    // The clock stands still, so the time computed here equals the one written on sending.
    const QString expected = u"2 web sites are down:\r\n\r\n"
                             "http://shop.example/: Connection refused (down since "_s
        + timestamp::toGeneralText(since) + u")\r\nhttp://blog.example/: content differs (down since "_s
        + timestamp::toGeneralText(clock.nowUtc())
        + u")\r\n\r\n1 web site has recovered:\r\n\r\nhttp://wiki.example/: up again after being"
          " down for 5 minutes\r\n\r\nChecked "_s
        + timestamp::toGeneralText(clock.nowUtc()) + u".\r\n"_s;
    // Only the beginning is compared; text after the "Checked" line is left open.
    EXPECT_TRUE(body.startsWith(expected)) << body.toStdString();
}

} // namespace
} // namespace sentrel::test
