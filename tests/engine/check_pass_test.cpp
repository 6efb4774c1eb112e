#include "engine/check_engine.h"

#include "base/certificate_fingerprint.h"
#include "base/timestamp.h"

#include "engine_fixture.h"
#include "store/schema.h"
#include "support/test_certificate.h"

#include <QUrlQuery>

#include <algorithm>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace sentrel::test {
namespace {

const QString neverChecked = QString::fromLatin1(schema::neverChecked);

class CheckPassTest : public EngineTest
{
protected:
    // The site ids, in site order, of sites at the given paths of the test server.
    QList<qint16> addSites(const QStringList &paths)
    {
        QList<qint16> ids;
        for (const QString &path : paths)
            ids << addSite(server.url(path));
        return ids;
    }

    // Whether nothing of a check was recorded for the site.
    void expectUntouched(qint16 id)
    {
        EXPECT_EQ(logRowsOf(id), 0) << "site " << id;
        EXPECT_EQ(siteField(id, "lastChecked").toString(), neverChecked) << "site " << id;
        EXPECT_EQ(siteField(id, "success").toInt(), 0) << "site " << id;
        EXPECT_EQ(siteField(id, "failure").toInt(), 0) << "site " << id;
        EXPECT_TRUE(siteField(id, "content_runtime").isNull()) << "site " << id;
    }

    void expectCheckedOnce(qint16 id, bool up)
    {
        EXPECT_EQ(logRowsOf(id), 1) << "site " << id;
        EXPECT_EQ(siteField(id, "lastChecked").toString(), u"2026-03-10 10:00:30"_s)
            << "site " << id;
        EXPECT_EQ(siteField(id, "status").toBool(), up) << "site " << id;
        EXPECT_EQ(siteField(id, "success").toInt(), up ? 1 : 0) << "site " << id;
        EXPECT_EQ(siteField(id, "failure").toInt(), up ? 0 : 1) << "site " << id;
    }
};

TEST_F(CheckPassTest, RunsAtMostFiveRequestsAtOnceInSiteOrder)
{
    QStringList paths;
    for (int n = 1; n <= 12; ++n)
        paths << u"/slow?ms=400&site=%1"_s.arg(n);
    const QList<qint16> ids = addSites(paths);
    QList<qint64> answeredAt;
    QObject::connect(&server, &HttpServer::requestAnswered, &server,
        [this, &answeredAt] { answeredAt << server.elapsedMs(); });

    start();
    // A slot whose request ended takes the next site at once, not on the slot timer.
    engine.tmrInet().stop();
    ASSERT_TRUE(waitForPasses(1));

    const QList<HttpRequestRecord> requests = server.requests();
    ASSERT_EQ(requests.size(), 12);
    for (int n = 1; n <= 12; ++n)
        EXPECT_EQ(QUrlQuery(requests[n - 1].query).queryItemValue(u"site"_s), QString::number(n));
    EXPECT_EQ(server.maxInFlight(), 5);
    ASSERT_FALSE(answeredAt.isEmpty());
    EXPECT_GE(requests[5].arrivalMs, answeredAt.first());
    EXPECT_EQ(engine.socketCount(), 5);
    EXPECT_EQ(testedUrls().size(), 12);
    for (const qint16 id : ids) {
        expectCheckedOnce(id, true);
        EXPECT_EQ(siteField(id, "content_runtime").toString(), u"slow 400"_s);
    }
    EXPECT_FALSE(engine.isChecking());
}

struct BarCase
{
    int track;
    int sites;
    QList<int> widths;
};

void PrintTo(const BarCase &c, std::ostream *os)
{
    *os << c.sites << " sites on " << c.track;
}

class ProgressBarTest : public CheckPassTest, public ::testing::WithParamInterface<BarCase>
{
};

TEST_P(ProgressBarTest, GrowsByOneUnitPerStartedSiteButTheLast)
{
    const BarCase c = GetParam();
    for (int n = 1; n <= c.sites; ++n)
        addSite(server.url(u"/page?site=%1"_s.arg(n)));
    engine.setProgressTrackWidth(c.track);

    ASSERT_TRUE(startAndFinishPass());

    EXPECT_EQ(bars, c.widths);
    EXPECT_EQ(engine.socketCount(), std::min(c.sites, 5));
}

INSTANTIATE_TEST_SUITE_P(Passes, ProgressBarTest,
    ::testing::Values(BarCase{300, 3, {100, 200, 300}}, BarCase{100, 3, {33, 66, 99}},
        BarCase{300, 1, {300}}, BarCase{300, 7, {42, 84, 126, 168, 210, 252, 294}}),
    [](const auto &info) {
        return std::to_string(info.param.sites) + "SitesOn" + std::to_string(info.param.track);
    });

TEST_F(CheckPassTest, AnEmptyAddressIsLeftOutAndLaterSitesKeepTheirOwnRequest)
{
    const qint16 secured = addSite(server.url(u"/auth"_s), u"GET"_s, u"sentrel"_s, u"secret"_s);
    const qint16 empty = addSite(QString());
    const qint16 form = addSite(server.url(u"/echo"_s), u" post "_s);
    store->addPostVars(form, u"name"_s, u"J\u00fcrgen & Co"_s);
    store->addPostVars(form, u"x"_s, u"1"_s);
    const qint16 unsaved = addUnsavedSite(server.url(u"/echo"_s));

    ASSERT_TRUE(startAndFinishPass());

    EXPECT_EQ(engine.siteCount(), 3);
    // The three requests are in flight together, so they may arrive in any order.
    const QList<HttpRequestRecord> requests = server.requests();
    ASSERT_EQ(requests.size(), 3);
    const auto request = [&requests](const QString &path, const QByteArray &method) {
        const auto found = std::find_if(requests.begin(), requests.end(),
            [&](const HttpRequestRecord &r) { return r.path == path && r.method == method; });
        return found == requests.end() ? HttpRequestRecord() : *found;
    };
    const HttpRequestRecord secure = request(u"/auth"_s, "GET");
    EXPECT_EQ(secure.header("Authorization"), "Basic c2VudHJlbDpzZWNyZXQ=");
    const QByteArray formBody = store->getPostVarsAsString(form).toLatin1();
    ASSERT_FALSE(formBody.isEmpty());
    const HttpRequestRecord posted = request(u"/echo"_s, "POST");
    EXPECT_EQ(posted.header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(posted.body, formBody);
    const HttpRequestRecord plain = request(u"/echo"_s, "GET");
    EXPECT_EQ(plain.method, "GET");
    EXPECT_TRUE(plain.header("Authorization").isEmpty());
    EXPECT_TRUE(plain.body.isEmpty());

    // Each page went to its own site.
    EXPECT_TRUE(siteField(secured, "content_runtime").toString().contains(u"Hello sentrel"_s));
    EXPECT_EQ(siteField(form, "content_runtime").toString(),
        u"POST\napplication/x-www-form-urlencoded\n"_s + QString::fromLatin1(formBody));
    EXPECT_EQ(siteField(unsaved, "content_runtime").toString(), u"GET\n\n"_s);
    for (const qint16 id : {secured, form, unsaved})
        expectCheckedOnce(id, true);
    expectUntouched(empty);
}

TEST_F(CheckPassTest, ACheckWhileAPassRunsChangesNothing)
{
    const QList<qint16> ids = addSites({u"/slow?ms=300&site=1"_s, u"/slow?ms=300&site=2"_s});
    start();
    ASSERT_TRUE(waitUntil([this] { return server.requestCount() == 2; }));
    const auto statesBefore = states;
    const QStringList statusBefore = status;
    const QList<int> barsBefore = bars;

    engine.checkSites(1);
    engine.checkSites(0);

    EXPECT_TRUE(engine.isChecking());
    EXPECT_EQ(states, statesBefore);
    EXPECT_EQ(status, statusBefore);
    EXPECT_EQ(bars, barsBefore);
    ASSERT_TRUE(waitForPasses(1));
    processPendingEvents();
    EXPECT_EQ(passesFinished, 1);
    EXPECT_EQ(server.requestCount(), 2);
    for (const qint16 id : ids)
        expectCheckedOnce(id, true);
    EXPECT_EQ(states.constLast(), RunState::pause);
}

TEST_F(CheckPassTest, StopWhileLaunchingDropsResultsNotYetTaken)
{
    // The refused address fails at once: its result waits in slot 1 when Stop comes.
    const qint16 refused = addSite(u"ftp://127.0.0.1/page"_s);
    const QList<qint16> ids = addSites({u"/page?site=2"_s, u"/page?site=3"_s, u"/page?site=4"_s,
        u"/page?site=5"_s, u"/page?site=6"_s, u"/page?site=7"_s});
    const QString fifth = server.url(u"/page?site=5"_s);
    QObject::connect(
        &engine, &CheckEngine::statusText, &engine, [this, fifth](const QString &text) {
            if (text == u"Testing: "_s + fifth)
                engine.stopChecking();
        });

    start();
    ASSERT_TRUE(waitForPasses(1));
    ASSERT_TRUE(waitUntil([this] { return server.inFlight() == 0; }));
    processPendingEvents();

    EXPECT_FALSE(engine.isRunning());
    EXPECT_FALSE(engine.isChecking());
    EXPECT_EQ(passesFinished, 1);
    EXPECT_TRUE(alerts.isEmpty());
    EXPECT_TRUE(events.isEmpty()) << events.join(u", "_s).toStdString();
    expectUntouched(refused);
    for (const qint16 id : ids)
        expectUntouched(id);
    for (const HttpRequestRecord &request : server.requests()) {
        const int site = QUrlQuery(request.query).queryItemValue(u"site"_s).toInt();
        EXPECT_LE(site, 5) << request.target.constData();
    }
    EXPECT_EQ(states.constLast(), RunState::stop);
    EXPECT_EQ(status.constLast(), u"Stopped."_s);
}

TEST_F(CheckPassTest, StopWhileWaitingForASlotEndsThePassWithoutTheRequestsInFlight)
{
    QStringList paths;
    for (int n = 1; n <= 7; ++n)
        paths << u"/slow?ms=3000&site=%1"_s.arg(n);
    const QList<qint16> ids = addSites(paths);
    start();
    ASSERT_TRUE(waitUntil([this] { return server.requestCount() == 5; }));

    engine.stopChecking();

    ASSERT_TRUE(waitForPasses(1));
    EXPECT_FALSE(engine.isChecking());
    ASSERT_TRUE(waitUntil([this] { return server.inFlight() == 0; }));
    processPendingEvents();
    EXPECT_EQ(server.requestCount(), 5);
    for (const qint16 id : ids)
        expectUntouched(id);
    EXPECT_TRUE(alerts.isEmpty());
    EXPECT_EQ(states.constLast(), RunState::stop);
}

TEST_F(CheckPassTest, StopWhileDrainingStillRecordsEveryResult)
{
    const qint16 slow = addSite(server.url(u"/slow?ms=500"_s));
    const qint16 closed = addSite(server.url(u"/close"_s));
    store->updateContentCompare(closed, u"<p>the page</p>"_s);
    const qint16 missing = addSite(server.url(u"/404"_s));
    // Every site has reached the server, so every one was started: the pass drains.
    QObject::connect(&server, &HttpServer::requestStarted, &engine, [this] {
        if (engine.isRunning() && server.requestCount(u"/slow"_s) > 0
            && server.requestCount(u"/close"_s) > 0 && server.requestCount(u"/404"_s) > 0)
            engine.stopChecking();
    });

    start();
    ASSERT_TRUE(waitForPasses(1));

    EXPECT_FALSE(engine.isRunning());
    expectCheckedOnce(slow, true);
    expectCheckedOnce(closed, false);
    expectCheckedOnce(missing, true);
    EXPECT_EQ(siteField(slow, "content_runtime").toString(), u"slow 500"_s);
    EXPECT_TRUE(siteField(closed, "content_runtime").toString().startsWith(u"11:"_s));
    EXPECT_EQ(alerts, QList<qint16>{closed});
    EXPECT_EQ(states.constLast(), RunState::stop);
    EXPECT_EQ(status.constLast(), u"Stopped."_s);
}

TEST_F(CheckPassTest, ATimeOutIsAFailedCheckWithTheControlsText)
{
    changeSettings(*store, [](Settings &values) { values.timeout = 1; });
    const qint16 id = addSite(server.url(u"/slow?ms=3000"_s));
    store->updateContentCompare(id, u"slow 3000"_s);

    ASSERT_TRUE(startAndFinishPass());

    expectCheckedOnce(id, false);
    const QString text = u"The request timed out after 1 second"_s;
    EXPECT_EQ(siteField(id, "content_runtime").toString(), u"11:"_s + text);
    const QList<QVariantList> log
        = rows(u"select status, errCode, errDescription, content from log"_s);
    ASSERT_EQ(log.size(), 1);
    EXPECT_FALSE(log[0][0].toBool());
    EXPECT_NE(log[0][1].toInt(), 0);
    EXPECT_EQ(log[0][2].toString(), text);
    EXPECT_EQ(log[0][3].toString(), u"11:"_s + text);
    EXPECT_EQ(alerts, QList<qint16>{id});
}

TEST_F(CheckPassTest, TheFirstPageBecomesTheReferenceAndAFailureNever)
{
    server.setPage("<p>first</p>");
    const qint16 page = addSite(server.url(u"/page"_s));
    const qint16 closed = addSite(server.url(u"/close"_s));

    ASSERT_TRUE(startAndFinishPass());

    EXPECT_EQ(store->getContentCompare(page), u"<p>first</p>"_s);
    EXPECT_EQ(store->getContentCompare(closed), QString());
    EXPECT_TRUE(siteField(closed, "content_runtime").toString().startsWith(u"11:"_s));
    expectCheckedOnce(page, true);
    expectCheckedOnce(closed, false);
    EXPECT_EQ(alerts, QList<qint16>{closed});

    server.setPage("<p>second</p>");
    changeSite(*store, closed, [&](Site &site) { site.url = server.url(u"/page"_s); });
    engine.checkSites(1);
    ASSERT_TRUE(waitForPasses(2));

    EXPECT_FALSE(store->site(page).value().status);
    EXPECT_TRUE(store->site(closed).value().status);
    EXPECT_EQ(store->getContentCompare(page), u"<p>first</p>"_s);
    EXPECT_EQ(store->getContentCompare(closed), u"<p>second</p>"_s);
    EXPECT_EQ(alerts, (QList<qint16>{closed, page}));
}

struct BrokenPageCase
{
    const char *name;
    QString path;
};

void PrintTo(const BrokenPageCase &c, std::ostream *os)
{
    *os << c.name;
}

class BrokenPageTest : public CheckPassTest, public ::testing::WithParamInterface<BrokenPageCase>
{
};

// A page that did not arrive whole is a failed check, even for a site without
// a reference yet, and its log row carries the code and the reason.
TEST_P(BrokenPageTest, IsAFailedCheckWithItsCodeAndReason)
{
    const qint16 id = addSite(server.url(GetParam().path));

    ASSERT_TRUE(startAndFinishPass());

    expectCheckedOnce(id, false);
    EXPECT_EQ(store->getContentCompare(id), QString());
    const QList<QVariantList> log
        = rows(u"select status, errCode, errDescription, content from log"_s);
    ASSERT_EQ(log.size(), 1);
    EXPECT_NE(log[0][1].toInt(), 0);
    EXPECT_FALSE(log[0][2].toString().isEmpty());
    EXPECT_EQ(log[0][3].toString(), u"11:"_s + log[0][2].toString());
    EXPECT_EQ(siteField(id, "content_runtime").toString(), log[0][3].toString());
    EXPECT_EQ(alerts, QList<qint16>{id});
}

INSTANTIATE_TEST_SUITE_P(Pages, BrokenPageTest,
    ::testing::Values(BrokenPageCase{"ShorterThanItsLength", u"/big?bytes=1000&length=5000"_s},
        BrokenPageCase{"ResetMidBody", u"/big?bytes=1000&length=5000&end=reset"_s},
        BrokenPageCase{"ChunkCutShort", u"/chunked?broken=cut"_s},
        BrokenPageCase{"CorruptGzip", u"/encoded?coding=gzip&corrupt=1"_s},
        BrokenPageCase{"RedirectLoop", u"/loop"_s},
        BrokenPageCase{"RedirectToJavascript", u"/redirect?to=javascript:alert(1)"_s},
        BrokenPageCase{"LargerThan16MB", u"/big?bytes=1073741824"_s},
        BrokenPageCase{"GzipBomb", u"/encoded?coding=gzip&zeros=1&bytes=40000000"_s}),
    [](const auto &info) { return std::string(info.param.name); });

struct PageDifference
{
    const char *name;
    QByteArray page;
    bool up;
};

void PrintTo(const PageDifference &c, std::ostream *os)
{
    *os << c.name;
}

class PageDifferenceTest : public CheckPassTest,
                           public ::testing::WithParamInterface<PageDifference>
{
};

TEST_P(PageDifferenceTest, OnlyTheExactReferenceIsUp)
{
    const PageDifference c = GetParam();
    server.setPage(c.page);
    const qint16 id = addSite(server.url(u"/page"_s));
    store->updateContentCompare(id, u"<p>Hello</p>\r\n<p>World</p>\r\n"_s);

    ASSERT_TRUE(startAndFinishPass());

    expectCheckedOnce(id, c.up);
    EXPECT_EQ(siteField(id, "content_runtime").toString(), QString::fromUtf8(c.page));
    EXPECT_EQ(scalar(u"select content from log"_s).toString(),
        c.up ? QString() : QString::fromUtf8(c.page));
    EXPECT_EQ(alerts, c.up ? QList<qint16>{} : QList<qint16>{id});
}

INSTANTIATE_TEST_SUITE_P(Pages, PageDifferenceTest,
    ::testing::Values(PageDifference{"Same", "<p>Hello</p>\r\n<p>World</p>\r\n", true},
        PageDifference{"LetterCase", "<p>hello</p>\r\n<p>World</p>\r\n", false},
        PageDifference{"TrailingBlank", "<p>Hello</p>\r\n<p>World</p>\r\n ", false},
        PageDifference{"UnixLineEnds", "<p>Hello</p>\n<p>World</p>\n", false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(CheckPassTest, AnAddressTheControlRefusesIsAFailedCheck)
{
    const qint16 ftp = addSite(u"ftp://127.0.0.1/page"_s);
    store->updateContentCompare(ftp, u"<p>the page</p>"_s);
    const qint16 noHost = addSite(u"http://"_s);
    store->updateContentCompare(noHost, u"<p>the page</p>"_s);
    const qint16 badMethod = addSite(server.url(u"/page"_s), u"GE T"_s);
    store->updateContentCompare(badMethod, u"<p>the page</p>"_s);
    const qint16 good = addSite(server.url(u"/page"_s));

    ASSERT_TRUE(startAndFinishPass());

    for (const qint16 id : {ftp, noHost, badMethod}) {
        expectCheckedOnce(id, false);
        const QString content
            = scalar(u"select content from log where idSite = ?"_s, {id}).toString();
        EXPECT_TRUE(content.startsWith(u"11:"_s) && content.size() > 3) << content.toStdString();
    }
    EXPECT_EQ(alerts, (QList<qint16>{ftp, noHost, badMethod}));
    expectCheckedOnce(good, true);
    EXPECT_EQ(server.requestCount(), 1);
    EXPECT_EQ(states.constLast(), RunState::pause);
}

// Each site is judged by its own compare rule on the answer the pass fetched,
// the status of the answer included, and a down names the rule's reason.
TEST_F(CheckPassTest, EachSiteIsJudgedByItsCompareRuleWithTheAnswersStatus)
{
    struct RuleCase
    {
        QString path;
        CompareRule rule;
        QByteArray firstBody;
        int status; // of the second answer
        QByteArray secondBody;
        bool up;
        QString failure;
    };
    const QByteArray page = "<p>Open</p>\nGenerated at 10:00\n";
    const QList<RuleCase> cases{
        {u"/exact"_s, {}, page, 200, "<p>Open</p>\nGenerated at 10:05\n", false,
            u"content differs"_s},
        {u"/ignore"_s, {CompareMode::Ignore, u"^Generated at .*$"_s, false}, page, 200,
            "<p>Open</p>\nGenerated at 10:05\n", true, QString()},
        {u"/contains"_s, {CompareMode::Contains, u"Open"_s, false}, page, 200, "<p>Closed</p>",
            false, u"pattern not found: Open"_s},
        {u"/status"_s, {CompareMode::Status, QString(), false}, page, 500, page, false,
            u"HTTP status 500"_s},
        {u"/statusOk"_s, {CompareMode::Status, QString(), false}, page, 200, "changed", true,
            QString()},
    };
    QHash<qint16, QString> failures;
    QObject::connect(&engine, &CheckEngine::siteChecked, &engine,
        [&](qint16 id, const QString &, SiteCondition, const QString &failure) {
            failures[id] = failure;
        });
    QList<qint16> ids;
    for (const RuleCase &c : cases) {
        server.setRoute(c.path, 200, c.firstBody);
        const qint16 id = addSite(server.url(c.path));
        Site site = *store->site(id);
        site.compare = c.rule;
        store->saveSite(site);
        ids << id;
    }
    ASSERT_TRUE(startAndFinishPass());
    for (const qint16 id : ids)
        EXPECT_TRUE(store->site(id).value().status) << "site " << id;

    for (const RuleCase &c : cases)
        server.setRoute(c.path, c.status, c.secondBody);
    engine.checkSites(1);
    ASSERT_TRUE(waitForPasses(2));

    for (qsizetype i = 0; i < cases.size(); ++i) {
        const qint16 id = ids[i];
        EXPECT_EQ(store->site(id).value().status, cases[i].up) << cases[i].path.toStdString();
        EXPECT_EQ(failures.value(id), cases[i].failure) << cases[i].path.toStdString();
    }
}

// The status a status compare judges is that of the answer the redirects end at.
TEST_F(CheckPassTest, AStatusCompareJudgesTheLastAnswerOfTheRedirects)
{
    QString failure;
    QObject::connect(&engine, &CheckEngine::siteChecked, &engine,
        [&](qint16, const QString &, SiteCondition, const QString &text) { failure = text; });
    const qint16 id = addSite(server.url(u"/redirect?to=/500"_s));
    Site site = *store->site(id);
    site.compare = {CompareMode::Status, QString(), false};
    store->saveSite(site);

    ASSERT_TRUE(startAndFinishPass());

    EXPECT_EQ(server.requestCount(u"/500"_s), 1);
    expectCheckedOnce(id, false);
    EXPECT_EQ(failure, u"HTTP status 500"_s);
}

TEST_F(CheckPassTest, LongBodiesReachTheSiteTestWhole)
{
    const qint16 pieces = addSite(server.url(u"/chunks"_s));
    const qint16 big = addSite(server.url(u"/big?bytes=300000"_s));

    ASSERT_TRUE(startAndFinishPass());

    EXPECT_TRUE(sameText(siteField(pieces, "content_runtime").toString(),
        QString::fromLatin1(HttpServer::chunksBody())));
    EXPECT_TRUE(sameText(siteField(big, "content_runtime").toString(),
        QString::fromLatin1(HttpServer::bigBody(300000))));
}

TEST_F(CheckPassTest, EachResultIsRecordedBetweenLighteningAndRefreshingItsRow)
{
    const qint16 up = addSite(server.url(u"/page"_s));
    const qint16 down = addSite(server.url(u"/close"_s));
    store->updateContentCompare(down, u"<p>the page</p>"_s);
    int failuresAtAlert = -1;
    bool statusAtAlert = true;
    engine.setAlertSender([&](qint16 id) {
        events.append(u"alert %1"_s.arg(id));
        failuresAtAlert = siteField(id, "failure").toInt();
        statusAtAlert = store->site(id).value().status;
    });

    ASSERT_TRUE(startAndFinishPass());

    // The two requests may end in either order; each site's own steps keep theirs.
    const QStringList upSteps{
        u"brighten %1 on"_s.arg(up), u"brighten %1 off"_s.arg(up), u"row %1"_s.arg(up)};
    const QStringList downSteps{u"brighten %1 on"_s.arg(down), u"alert %1"_s.arg(down),
        u"brighten %1 off"_s.arg(down), u"row %1"_s.arg(down)};
    QStringList forUp;
    QStringList forDown;
    for (const QString &event : std::as_const(events))
        (event.section(u' ', 1, 1).toInt() == up ? forUp : forDown).append(event);
    EXPECT_EQ(forUp, upSteps);
    EXPECT_EQ(forDown, downSteps);
    // Status and counter are recorded before the alerts; the row shows them after.
    EXPECT_FALSE(statusAtAlert);
    EXPECT_EQ(failuresAtAlert, 1);
    EXPECT_EQ(siteField(down, "failure").toInt(), 1);
}

// A crash while an alert goes out must not leave the counters behind the log.
TEST_F(CheckPassTest, ADownSitesTestStatusAndCounterAreCommittedBeforeItsAlerts)
{
    const qint16 down = addSite(server.url(u"/close"_s));
    store->updateContentCompare(down, u"<p>the page</p>"_s);
    SqliteConnection other; // sees only what is committed
    other.open(store->databasePath());
    QList<QVariantList> atAlert;
    engine.setAlertSender([&](qint16 id) {
        atAlert = rowsOf(other,
            u"select (select count(*) from log where idSite = s.idSite), status, failure,"
            " lastChecked from sites s where idSite = ?"_s,
            {id});
    });

    ASSERT_TRUE(startAndFinishPass());

    EXPECT_EQ(atAlert,
        (QList<QVariantList>{{qlonglong(1), false, qlonglong(1), u"2026-03-10 10:00:30"_s}}));
}

// The row a result sends is the site as committed: what another connection
// reads of it at that moment, counters, state, time and measures alike.
TEST_F(CheckPassTest, TheRowOfAResultIsTheCommittedSite)
{
    const qint16 up = addSite(server.url(u"/page"_s));
    const qint16 down = addSite(server.url(u"/close"_s));
    store->updateContentCompare(down, u"<p>the page</p>"_s);
    store->updateStatusCounter(up, true);
    store->updateStatusCounter(down, false);
    SqliteConnection other; // sees only what is committed
    other.open(store->databasePath());
    const QString columns = u"select status, failedChecks, success, failure, lastChecked,"
                            " responseMs, httpStatus from sites where idSite = ?"_s;
    QHash<qint16, QVariantList> sent;
    QHash<qint16, QVariantList> committed;
    QObject::connect(&engine, &CheckEngine::siteRowChanged, &engine, [&](const Site &site) {
        sent.insert(site.id,
            {site.status, site.failedChecks, site.success, site.failure,
                timestamp::toStored(site.lastChecked), sqlValue(site.measures.responseMs),
                sqlValue(site.measures.httpStatus)});
        const QVariantList row = rowsOf(other, columns, {site.id}).value(0);
        QVariantList typed{row.value(0).toBool(), qint16(row.value(1).toInt()),
            qint16(row.value(2).toInt()), qint16(row.value(3).toInt()), row.value(4), row.value(5),
            row.value(6)};
        committed.insert(site.id, typed);
    });

    ASSERT_TRUE(startAndFinishPass());

    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent.value(up), committed.value(up));
    EXPECT_EQ(sent.value(down), committed.value(down));
    EXPECT_EQ(sent.value(up).value(2), qint16(2)) << "counted on top of the stored count";
    EXPECT_EQ(sent.value(down).value(3), qint16(2));
    EXPECT_EQ(sent.value(down).value(0), false);
}

// A password saved under a key that is gone is sent as no password at all,
// never as its ciphertext.
TEST_F(CheckPassTest, APasswordThatCannotBeReadIsSentEmpty)
{
    const qint16 id = addSite(server.url(u"/auth"_s), u"GET"_s, u"sentrel"_s, u"secret"_s);
    const QString underLostKey
        = PasswordProtector(PasswordProtector::generateKey()).protect(u"secret"_s);
    store->connection().run(
        u"update sites set sPassWord = ? where idSite = ?"_s, {underLostKey, id});

    ASSERT_TRUE(startAndFinishPass());

    ASSERT_EQ(server.requests().size(), 1);
    const QByteArray authorization = server.requests()[0].header("Authorization");
    EXPECT_EQ(QByteArray::fromBase64(authorization.mid(6)), QByteArray("sentrel:"));
    EXPECT_EQ(logRowsOf(id), 1);
}

TEST_F(CheckPassTest, APassWaitsForAlertsThatTakeAWhile)
{
    const qint16 down = addSite(server.url(u"/close"_s));
    store->updateContentCompare(down, u"<p>the page</p>"_s);
    const qint16 later = addSite(server.url(u"/slow?ms=200"_s));
    std::function<void()> alertDone;
    engine.setAlertSender([&](qint16 id, std::function<void()> done) {
        alerts.append(id);
        alertDone = std::move(done);
    });

    start();
    ASSERT_TRUE(waitUntil([&] { return bool(alertDone); }));
    // The slow site's answer arrives while the alert is still going out.
    ASSERT_TRUE(waitUntil([this] { return server.inFlight() == 0; }));
    processPendingEvents();

    EXPECT_TRUE(engine.isChecking());
    EXPECT_EQ(passesFinished, 0);
    EXPECT_EQ(siteField(down, "failure").toInt(), 1) << "counted before its alerts";
    EXPECT_FALSE(events.contains(u"row %1"_s.arg(down)));
    EXPECT_EQ(logRowsOf(later), 0);

    alertDone();
    ASSERT_TRUE(waitForPasses(1));
    expectCheckedOnce(down, false);
    expectCheckedOnce(later, true);
    EXPECT_EQ(alerts, QList<qint16>{down});
    EXPECT_EQ(states.constLast(), RunState::pause);
}

TEST_F(CheckPassTest, AnAlertEndingAfterTheEngineIsGoneIsHarmless)
{
    const qint16 down = addSite(server.url(u"/close"_s));
    store->updateContentCompare(down, u"<p>the page</p>"_s);
    std::function<void()> alertDone;
    auto doomed = std::make_unique<CheckEngine>(*store, session);
    doomed->setAlertSender(
        [&alertDone](qint16, std::function<void()> done) { alertDone = std::move(done); });
    doomed->startChecking();
    ASSERT_TRUE(waitUntil([&] { return bool(alertDone); }));

    doomed.reset();
    alertDone();

    processPendingEvents();
    EXPECT_EQ(siteField(down, "failure").toInt(), 1) << "counted once, before its alerts";
    EXPECT_EQ(logRowsOf(down), 1);
}

TEST_F(CheckPassTest, APassShowsItsProgressOnTheStatusLineAndTheLights)
{
    const qint16 first = addSite(server.url(u"/page?site=1"_s));
    addSite(server.url(u"/page?site=2"_s));
    changeSite(*store, first, [](Site &site) { site.active = false; });
    const qint16 third = addSite(server.url(u"/page?site=3"_s));

    ASSERT_TRUE(startAndFinishPass());

    EXPECT_EQ(status,
        (QStringList{u"Running."_s, u"Testing: "_s + server.url(u"/page?site=2"_s),
            u"Testing: "_s + server.url(u"/page?site=3"_s)}));
    EXPECT_EQ(states, (QList<RunState>{RunState::start, RunState::pause}));
    EXPECT_EQ(runTimeRestarts, 1);
    expectUntouched(first);
    expectCheckedOnce(third, true);
    EXPECT_TRUE(engine.isRunning());
    EXPECT_FALSE(engine.isChecking());
}

// The settings are read once for a pass and let go when it ends: a change
// another connection makes between passes is seen at once and applies to the
// next pass.
TEST_F(CheckPassTest, ASettingChangedBetweenPassesAppliesToTheNextPass)
{
    const qint16 id = addSite(server.url(u"/page"_s));
    changeSettings(*store, [](Settings &values) { values.logChecks = true; });
    ASSERT_TRUE(startAndFinishPass());
    EXPECT_EQ(logRowsOf(id), 1);

    SqliteConnection other;
    other.open(store->databasePath());
    other.run(u"update control set clogs = 0"_s);
    EXPECT_FALSE(store->settings().logChecks);
    engine.checkSites(1);
    ASSERT_TRUE(waitForPasses(2));

    EXPECT_EQ(logRowsOf(id), 1);
    EXPECT_EQ(siteField(id, "success").toInt(), 2);
}

// A page is let go once it is judged and recorded: while a pass runs it holds
// at most the pages of its five slots, and none when it has finished.
TEST_F(CheckPassTest, APassHoldsNoPageOnceItIsRecorded)
{
    for (int i = 0; i < 12; ++i)
        addSite(server.url(u"/page"_s));
    int mostHeld = 0;
    QObject::connect(&engine, &CheckEngine::siteChecked, &engine,
        [&] { mostHeld = std::max(mostHeld, engine.pagesHeld()); });
    ASSERT_TRUE(startAndFinishPass());
    EXPECT_LE(mostHeld, CheckEngine::maxSockets);
    EXPECT_EQ(engine.pagesHeld(), 0);
}

TEST_F(CheckPassTest, WithoutActiveSitesThePassOnlySwitchesTheLights)
{
    const qint16 inactive = addSite(server.url(u"/page"_s));
    changeSite(*store, inactive, [](Site &site) { site.active = false; });

    start();

    ASSERT_TRUE(waitForPasses(1));
    EXPECT_FALSE(engine.isChecking());
    EXPECT_EQ(states, (QList<RunState>{RunState::start, RunState::pause}));
    EXPECT_EQ(status, QStringList{u"Running."_s});
    EXPECT_TRUE(bars.isEmpty());
    EXPECT_EQ(engine.socketCount(), 0);
    processPendingEvents();
    EXPECT_EQ(server.requestCount(), 0);
    expectUntouched(inactive);
}

TEST_F(CheckPassTest, APassUsesTheSiteListAsItBeganAndPostBodiesAsEachSiteStarts)
{
    QStringList paths;
    for (int n = 1; n <= 5; ++n)
        paths << u"/slow?ms=600&site=%1"_s.arg(n);
    addSites(paths);
    const qint16 sixth = addSite(server.url(u"/echo?site=6"_s), u"POST"_s);
    store->addPostVars(sixth, u"v"_s, u"old"_s);
    start();
    ASSERT_TRUE(waitUntil([this] { return server.requestCount() == 5; }));

    changeSite(*store, sixth, [&](Site &site) {
        site.url = server.url(u"/page?site=6"_s);
        site.method = u"GET"_s;
    });
    store->clearPostVars(sixth);
    store->addPostVars(sixth, u"v"_s, u"new"_s);
    ASSERT_TRUE(waitForPasses(1));

    ASSERT_EQ(server.requestCount(), 6);
    const HttpRequestRecord last = server.lastRequest();
    EXPECT_EQ(last.path, u"/echo"_s);
    EXPECT_EQ(last.method, "POST");
    EXPECT_EQ(last.body, store->getPostVarsAsString(sixth).toLatin1());
    EXPECT_TRUE(last.body.contains("new"));
}

TEST_F(CheckPassTest, DestroyingTheEngineDuringAPassCancelsItsRequests)
{
    QStringList paths;
    for (int n = 1; n <= 7; ++n)
        paths << u"/slow?ms=300&site=%1"_s.arg(n);
    const QList<qint16> ids = addSites(paths);
    int alertCalls = 0;
    auto doomed = std::make_unique<CheckEngine>(*store, session);
    doomed->setAlertSender([&alertCalls](qint16) { ++alertCalls; });
    doomed->startChecking();
    ASSERT_TRUE(waitUntil([this] { return server.requestCount() == 5; }));

    doomed.reset();

    ASSERT_TRUE(waitUntil([this] { return server.inFlight() == 0; }));
    processPendingEvents();
    EXPECT_EQ(server.requestCount(), 5);
    EXPECT_EQ(alertCalls, 0);
    for (const qint16 id : ids)
        expectUntouched(id);
}

// Each check keeps its answer's measures in its log row and, the latest, on
// the site row: none of them where no answer came.
TEST_F(CheckPassTest, RecordsTheResponseTimeAndStatusOfEveryCheck)
{
    struct Expected
    {
        qint16 id;
        QVariant status;
        qint64 atLeastMs; // -1: no time
    };
    const QList<Expected> expected{{addSite(server.url(u"/slow?ms=300"_s)), 200, 300},
        {addSite(server.url(u"/404"_s)), 404, 0}, {addSite(refused.url()), QVariant(), -1}};

    ASSERT_TRUE(startAndFinishPass());

    for (const Expected &site : expected) {
        const QList<QVariantList> log = rows(
            u"select responseMs, httpStatus, certDays from log where idSite = ?"_s, {site.id});
        ASSERT_EQ(log.size(), 1) << site.id;
        EXPECT_EQ(log[0][1], site.status) << site.id;
        EXPECT_EQ(log[0][0].isNull(), site.atLeastMs < 0) << site.id;
        EXPECT_GE(log[0][0].toLongLong(), site.atLeastMs) << site.id;
        EXPECT_TRUE(log[0][2].isNull()) << site.id;
        const std::optional<Site> row = store->site(site.id);
        ASSERT_TRUE(row);
        EXPECT_EQ(sqlValue(row->measures.responseMs), log[0][0]) << site.id;
        EXPECT_EQ(sqlValue(row->measures.httpStatus), log[0][1]) << site.id;
        EXPECT_FALSE(row->measures.certDays) << site.id;
    }
}

// Whole days count from the clock's now to the certificate's expiry.
TEST_F(CheckPassTest, RecordsTheDaysLeftOnAnHttpsSitesCertificate)
{
    const TestCertificate &certificate = testCertificate(9);
    const TrustedTestCertificate trusted(certificate);
    HttpServer tlsServer(certificate);
    const qint16 id = addSite(tlsServer.url(u"/page"_s));
    clock.setNowUtc(certificate.certificate.expiryDate().toUTC().addDays(-9).addSecs(-3600));

    ASSERT_TRUE(startAndFinishPass());

    EXPECT_EQ(rows(u"select httpStatus, certDays from log"_s), (QList<QVariantList>{{200, 9}}));
    EXPECT_EQ(store->site(id)->measures.certDays, 9);
}

// Sites that trust the server's certificate by its fingerprint are up; on
// the same address, a site without the trust and one that trusts another
// certificate are still verified and down with the reason: in the same pass,
// on the request slots the trusted checks have just used, and in a later pass.
TEST_F(CheckPassTest, ATrustedCertificateHoldsForItsSiteAlone)
{
    const TestCertificate &certificate = testCertificate(9);
    HttpServer tlsServer(certificate);
    const QString shown = certificateFingerprint(certificate.certificate);
    QList<qint16> trusting; // enough to fill every slot before the others start
    for (int i = 0; i < CheckEngine::maxSockets; ++i) {
        trusting << addSite(tlsServer.url(u"/page"_s));
        store->setTrustedCert(trusting.constLast(), shown);
    }
    const qint16 plain = addSite(tlsServer.url(u"/page"_s));
    const qint16 other = addSite(tlsServer.url(u"/page"_s));
    store->setTrustedCert(other, certificateFingerprint(testCertificate(30).certificate));

    ASSERT_TRUE(passOverAll());
    ASSERT_TRUE(passOverAll());

    for (const qint16 id : trusting)
        EXPECT_EQ(siteField(id, "success").toInt(), 2) << id;
    EXPECT_EQ(siteField(plain, "failure").toInt(), 2);
    EXPECT_EQ(siteField(other, "failure").toInt(), 2);
    EXPECT_EQ(tlsServer.requestCount(), 2 * CheckEngine::maxSockets);
    for (const qint16 id : {plain, other}) {
        const QList<QVariantList> log
            = rows(u"select errDescription from log where idSite = ?"_s, {id});
        ASSERT_EQ(log.size(), 2);
        for (const QVariantList &row : log)
            EXPECT_TRUE(row[0].toString().contains(u"SSL handshake failed"_s))
                << row[0].toString().toStdString();
    }
    EXPECT_TRUE(siteField(other, "content_runtime").toString().contains(shown));
}

struct CertificateWarningCase
{
    const char *name;
    std::optional<int> warnDays;
    QList<qint64> passHours; // hours after the first pass at which each pass runs
    QList<int> warnedAfterPass; // warnings raised so far, after each pass
};

void PrintTo(const CertificateWarningCase &c, std::ostream *os)
{
    *os << c.name;
}

class CertificateWarningTest : public CheckPassTest,
                               public ::testing::WithParamInterface<CertificateWarningCase>
{
};

// An up site whose certificate runs out within the setting's days raises the
// alerts once a local day, telling the days left; not without the setting.
TEST_P(CertificateWarningTest, RaisesTheAlertsOnceADay)
{
    const CertificateWarningCase &c = GetParam();
    const TestCertificate &certificate = testCertificate(9);
    const TrustedTestCertificate trusted(certificate);
    HttpServer tlsServer(certificate);
    const qint16 id = addSite(tlsServer.url(u"/page"_s));
    Settings settings = store->settings();
    settings.certWarnDays = c.warnDays;
    store->saveSettings(settings);
    // Local noon, nine and a half days before the certificate runs out.
    const QDateTime expiry = certificate.certificate.expiryDate().toUTC();
    const QDateTime first(expiry.toLocalTime().date().addDays(-10), QTime(12, 0), Qt::LocalTime);
    QList<QPair<qint16, int>> warnings;
    engine.setCertificateWarningSender([&](qint16 idSite, int days, std::function<void()> done) {
        EXPECT_EQ(days, wholeDaysUntil(expiry, clock.nowUtc()));
        warnings.append({idSite, days});
        done();
    });

    for (int pass = 0; pass < c.passHours.size(); ++pass) {
        clock.setNowUtc(first.toUTC().addSecs(c.passHours[pass] * 3600));
        setLastChecked(id, QString::fromLatin1(schema::neverChecked));
        ASSERT_TRUE(startAndFinishPass());
        engine.stopChecking();
        EXPECT_EQ(warnings.size(), c.warnedAfterPass[pass]) << "pass " << pass;
    }
    for (const auto &[warned, days] : warnings) {
        EXPECT_EQ(warned, id);
        EXPECT_LE(days, 10);
    }
    EXPECT_TRUE(alerts.isEmpty()) << "an up site raises no down alerts";
}

INSTANTIATE_TEST_SUITE_P(Settings, CertificateWarningTest,
    ::testing::Values(
        CertificateWarningCase{"TwiceTheSameDayThenTheNext", 14, {0, 6, 24}, {1, 1, 2}},
        CertificateWarningCase{"TooFarOff", 7, {0}, {0}},
        CertificateWarningCase{"NotSet", std::nullopt, {0}, {0}}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace sentrel::test

namespace sentrel::test {
namespace {

// Winding down, as a service stops: the five sites in flight are recorded
// when they answer, the two not started yet never start.
TEST_F(CheckPassTest, WindingDownStartsNoSiteAndRecordsEveryResultThatComes)
{
    QStringList paths;
    for (int n = 1; n <= 7; ++n)
        paths << u"/held?n=%1"_s.arg(n);
    const QList<qint16> ids = addSites(paths);
    start();
    ASSERT_TRUE(waitUntil([this] { return server.inFlight() == 5; }));

    EXPECT_TRUE(engine.windDown(60000));
    EXPECT_FALSE(engine.isRunning());
    server.releaseHeld();

    ASSERT_TRUE(waitForPasses(1));
    EXPECT_EQ(server.requestCount(), 5);
    for (int n = 0; n < 5; ++n)
        expectCheckedOnce(ids[n], true);
    expectUntouched(ids[5]);
    expectUntouched(ids[6]);
    EXPECT_EQ(states.constLast(), RunState::stop);
    EXPECT_FALSE(engine.windDown(60000)) << "no pass is under way any more";
}

// A request that has not ended when the grace runs out is given up; a result
// that came before is recorded all the same.
TEST_F(CheckPassTest, WindingDownGivesUpRequestsStillInFlightAfterItsGrace)
{
    const qint16 answered = addSite(server.url(u"/page"_s));
    const qint16 held = addSite(server.url(u"/held"_s));
    start();
    // Both sites started: the pass waits for the held one with the other's page in hand.
    ASSERT_TRUE(waitUntil([this] { return engine.pagesHeld() == 1 && server.inFlight() == 1; }));

    ASSERT_TRUE(engine.windDown(300));

    ASSERT_TRUE(waitForPasses(1));
    EXPECT_FALSE(engine.isChecking());
    expectCheckedOnce(answered, true);
    expectUntouched(held);
    ASSERT_TRUE(waitUntil([this] { return server.inFlight() == 0; }));
}

} // namespace
} // namespace sentrel::test
