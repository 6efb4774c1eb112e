#include "engine/check_engine.h"

#include "engine_fixture.h"

#include <QUrlQuery>

using namespace Qt::Literals::StringLiterals;

namespace sentrel::test {
namespace {

struct CountdownCase
{
    qint32 seconds;
    const char *text;
};

void PrintTo(const CountdownCase &c, std::ostream *os)
{
    *os << c.seconds;
}

class CountdownTest : public ::testing::TestWithParam<CountdownCase>
{
};

TEST_P(CountdownTest, FormatsHoursMinutesAndSeconds)
{
    EXPECT_EQ(
        CheckEngine::formatCountdown(GetParam().seconds), QString::fromLatin1(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(Counts, CountdownTest,
    ::testing::Values(CountdownCase{3725, "01:02:05"}, CountdownCase{59, "00:00:59"},
        CountdownCase{60, "00:01:00"}, CountdownCase{7200, "02:00:00"},
        CountdownCase{0, "00:00:00"}, CountdownCase{359999, "99:59:59"},
        CountdownCase{360000, "00:00:00"}, CountdownCase{363661, "01:01:01"}),
    [](const auto &info) { return std::to_string(info.param.seconds); });

class SchedulerTest : public EngineTest
{
protected:
    QString countdown(const char *text) const
    {
        return u"Time Until Next Check: "_s + QString::fromLatin1(text);
    }

    // The value of "site" in the query of each request, in arrival order.
    QStringList requestedSites() const
    {
        QStringList sites;
        for (const HttpRequestRecord &request : server.requests())
            sites << QUrlQuery(request.query).queryItemValue(u"site"_s);
        return sites;
    }
};

TEST_F(SchedulerTest, EachRunStateIsShownAsItIs)
{
    for (const RunState state : {RunState::start, RunState::stop, RunState::pause})
        engine.indicators(state);

    EXPECT_EQ(states, (QList<RunState>{RunState::start, RunState::stop, RunState::pause}));
}

TEST_F(SchedulerTest, StartSwitchesMonitoringOnAndChecksEveryActiveSite)
{
    addSite(server.url(u"/page?site=overdue"_s));
    const qint16 recent = addSite(server.url(u"/page?site=recent"_s));
    setLastChecked(recent, u"2026-03-10 10:00:00"_s);

    engine.startChecking();

    EXPECT_TRUE(engine.isRunning());
    EXPECT_TRUE(engine.tmrCheckSites().isActive());
    EXPECT_EQ(engine.tmrCheckSites().interval(), 1000);
    EXPECT_EQ(runTimeRestarts, 1);
    ASSERT_FALSE(status.isEmpty());
    EXPECT_EQ(status[0], u"Running."_s);
    engine.tmrCheckSites().stop();
    ASSERT_TRUE(waitForPasses(1));
    EXPECT_EQ(requestedSites(), (QStringList{u"overdue"_s, u"recent"_s}));

    // Start while running does nothing.
    const QStringList statusBefore = status;
    const auto statesBefore = states;
    engine.startChecking();
    processPendingEvents();
    EXPECT_EQ(status, statusBefore);
    EXPECT_EQ(states, statesBefore);
    EXPECT_EQ(runTimeRestarts, 1);
    EXPECT_EQ(passesFinished, 1);
    EXPECT_EQ(server.requestCount(), 2);
    EXPECT_FALSE(engine.tmrCheckSites().isActive());
}

TEST_F(SchedulerTest, TheTickCountsDownAndStartsAPassWhenASiteFallsDue)
{
    const qint16 a = addSite(server.url(u"/page?site=a"_s));
    const qint16 b = addSite(server.url(u"/page?site=b"_s));
    const qint16 c = addSite(server.url(u"/page?site=c"_s));
    addSite(server.url(u"/page?site=d"_s));
    ASSERT_TRUE(startAndFinishPass());
    server.resetCounters();
    // Now is 10:00:30 and every site is checked every ten minutes. a falls due in
    // 2 seconds, b in 29 and c in 30; d was checked just now.
    setLastChecked(a, u"2026-03-10 09:50:32"_s);
    setLastChecked(b, u"2026-03-10 09:50:59"_s);
    setLastChecked(c, u"2026-03-10 09:51:00"_s);

    engine.tmrCheckSitesTick();
    EXPECT_EQ(engine.secondsLeft(), 2);
    EXPECT_EQ(status.constLast(), countdown("00:00:02"));

    // The count is taken from the store only once it has run out.
    clock.advanceSeconds(20);
    engine.tmrCheckSitesTick();
    EXPECT_EQ(engine.secondsLeft(), 1);
    EXPECT_EQ(status.constLast(), countdown("00:00:01"));
    EXPECT_EQ(passesFinished, 1);

    // At 10:00:50 the count reaches 0: a pass takes the sites due by whole
    // minutes, which are a and b.
    engine.tmrCheckSitesTick();
    ASSERT_TRUE(waitForPasses(2));
    EXPECT_EQ(requestedSites(), (QStringList{u"a"_s, u"b"_s}));
    EXPECT_EQ(states.constLast(), RunState::pause);

    engine.tmrCheckSitesTick();
    EXPECT_EQ(engine.secondsLeft(), 10);
    EXPECT_EQ(status.constLast(), countdown("00:00:10"));
}

TEST_F(SchedulerTest, WhileAPassRunsTheTickOnlyCounts)
{
    const qint16 id = addSite(server.url(u"/slow?ms=400&site=slow"_s));
    setLastChecked(id, u"2026-03-10 10:00:30"_s);
    start();
    ASSERT_TRUE(waitUntil([this] { return server.requestCount() == 1; }));
    const QStringList statusBefore = status;
    const auto statesBefore = states;

    // The first tick takes 600 seconds from the store; 600 more reach 0.
    for (int tick = 0; tick <= 600; ++tick)
        engine.tmrCheckSitesTick();

    EXPECT_EQ(engine.secondsLeft(), 0);
    EXPECT_TRUE(engine.isChecking());
    EXPECT_EQ(status, statusBefore);
    EXPECT_EQ(states, statesBefore);
    ASSERT_TRUE(waitForPasses(1));
    processPendingEvents();
    EXPECT_EQ(passesFinished, 1);
    EXPECT_EQ(server.requestCount(), 1);
}

TEST_F(SchedulerTest, WithoutActiveSitesEveryTickRunsAnEmptyPass)
{
    ASSERT_TRUE(startAndFinishPass());
    states.clear();

    for (int tick = 1; tick <= 3; ++tick) {
        engine.tmrCheckSitesTick();
        EXPECT_EQ(engine.secondsLeft(), 0);
        ASSERT_TRUE(waitForPasses(1 + tick));
    }

    const QList<RunState> onePass{RunState::start, RunState::pause};
    EXPECT_EQ(states, onePass + onePass + onePass);
    EXPECT_EQ(status, QStringList{u"Running."_s});
    EXPECT_EQ(server.requestCount(), 0);
}

TEST_F(SchedulerTest, StopWhileWaitingKeepsTheCountAndTurnsTheLightsRed)
{
    addSite(server.url(u"/page"_s));
    ASSERT_TRUE(startAndFinishPass());
    engine.tmrCheckSites().start();
    engine.tmrCheckSitesTick();
    ASSERT_EQ(engine.secondsLeft(), 600);
    states.clear();

    engine.stopChecking();

    EXPECT_FALSE(engine.isRunning());
    EXPECT_FALSE(engine.tmrCheckSites().isActive());
    EXPECT_EQ(engine.secondsLeft(), 600);
    EXPECT_EQ(states, (QList<RunState>{RunState::pause, RunState::stop}));
    EXPECT_EQ(status.constLast(), u"Stopped."_s);
    processPendingEvents();
    EXPECT_EQ(passesFinished, 1);
}

TEST_F(SchedulerTest, WhileStoppedTheTickStartsNoPass)
{
    addSite(server.url(u"/page?site=due"_s));

    engine.tmrCheckSitesTick();
    engine.tmrCheckSitesTick();

    EXPECT_LE(engine.secondsLeft(), 0);
    processPendingEvents();
    EXPECT_EQ(passesFinished, 0);
    EXPECT_TRUE(states.isEmpty());
    EXPECT_EQ(server.requestCount(), 0);
}

// One failure, one notice, which holds nothing up: from the failure on the
// checks wait a minute, say why on the status line, and resume by themselves
// once the store works again. A failure after that starts a new run of them,
// with its notice.
TEST_F(SchedulerTest, AStoreFailureGivesOneNoticeThenBacksOffAndRecovers)
{
    const qint16 id = addSite(server.url(u"/page"_s));
    // Another program holds the database's write lock; writes fail at once.
    store->connection().execute(u"PRAGMA busy_timeout = 0"_s);
    SqliteConnection other;
    other.open(store->databasePath());
    other.execute(u"BEGIN EXCLUSIVE"_s);

    start();
    ASSERT_TRUE(waitUntil([&] { return !failures.isEmpty(); }));
    processPendingEvents();
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures[0].contains(u"database is locked"_s)) << failures[0].toStdString();

    // For a minute after the failure the ticks start nothing and say why.
    const int requests = server.requestCount();
    for (int second = 0; second < 59; ++second) {
        clock.advanceSeconds(1);
        engine.tmrCheckSitesTick();
        EXPECT_FALSE(engine.isChecking()) << "after " << second + 1 << " s";
    }
    processPendingEvents();
    EXPECT_EQ(server.requestCount(), requests);
    EXPECT_TRUE(status.constLast().contains(u"store error"_s, Qt::CaseInsensitive))
        << status.constLast().toStdString();
    EXPECT_TRUE(status.constLast().contains(u"database is locked"_s))
        << status.constLast().toStdString();

    // Still locked when the minute is out: the retry fails without a second notice.
    clock.advanceSeconds(1);
    engine.tmrCheckSitesTick();
    ASSERT_TRUE(waitUntil([&] { return !engine.isChecking(); }));
    processPendingEvents();
    EXPECT_EQ(server.requestCount(), requests + 1);
    EXPECT_EQ(failures.size(), 1);

    // The lock goes: a minute later the checks resume and record as usual.
    other.execute(u"COMMIT"_s);
    const auto passOnTheNextDueTick = [&] {
        const int finishedBefore = passesFinished;
        for (int second = 0; second < 61 && passesFinished == finishedBefore; ++second) {
            clock.advanceSeconds(1);
            engine.tmrCheckSitesTick();
            if (engine.isChecking() && !waitForPasses(finishedBefore + 1))
                return false;
        }
        return passesFinished == finishedBefore + 1;
    };
    ASSERT_TRUE(passOnTheNextDueTick());
    EXPECT_EQ(failures.size(), 1);
    EXPECT_EQ(logRowsOf(id), 1);
    EXPECT_EQ(siteField(id, "success").toInt(), 1);
    engine.tmrCheckSitesTick();
    EXPECT_TRUE(status.constLast().startsWith(u"Time Until Next Check: "_s))
        << status.constLast().toStdString();

    // Locked again after the store worked: a new failure, with its notice.
    other.execute(u"BEGIN EXCLUSIVE"_s);
    const int finishedBefore = passesFinished;
    engine.checkSites(1);
    ASSERT_TRUE(waitForPasses(finishedBefore + 1));
    processPendingEvents();
    EXPECT_EQ(failures.size(), 2);
    other.execute(u"COMMIT"_s);
    failures.clear(); // the two expected
}

// Nobody answers the notice: it stays open for three minutes, the event loop
// running under it as under any message box, while another program holds the
// database locked for the first 24 s. The checks retry a minute after the
// failure and record again, with no second notice.
TEST_F(SchedulerTest, ANoticeThatStaysOpenHoldsNoCheck)
{
    const qint16 id = addSite(server.url(u"/page"_s));
    store->connection().execute(u"PRAGMA busy_timeout = 0"_s);
    auto other = std::make_unique<SqliteConnection>();
    other->open(store->databasePath());
    other->execute(u"BEGIN EXCLUSIVE"_s);
    QDateTime failedAt;
    QList<qint64> recordedAt; // seconds after the failure
    QObject::connect(&engine, &CheckEngine::siteChecked, &engine,
        [&] { recordedAt << failedAt.secsTo(clock.nowUtc()); });
    QObject::connect(&engine, &CheckEngine::failed, &engine, [&] {
        if (failedAt.isValid())
            return;
        failedAt = clock.nowUtc();
        for (int second = 1; second <= 180; ++second) {
            clock.advanceSeconds(1);
            if (second == 24)
                other.reset(); // its transaction rolls back, the lock goes
            engine.tmrCheckSitesTick();
            if (engine.isChecking() && !waitUntil([&] { return !engine.isChecking(); }))
                return;
        }
    });

    start();
    ASSERT_TRUE(waitUntil([&] { return failedAt.isValid() && !engine.isChecking(); }));
    processPendingEvents();

    EXPECT_EQ(recordedAt, QList<qint64>{60});
    EXPECT_EQ(logRowsOf(id), 1);
    EXPECT_EQ(failures.size(), 1);
    failures.clear(); // the one expected
}

} // namespace
} // namespace sentrel::test
