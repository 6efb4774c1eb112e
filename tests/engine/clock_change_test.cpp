// What the clocks say between two ticks: a sleep noticed from the time spent
// suspended (no logind needed), and the clock set back or forward, each
// through the store's injected clock.
#include "engine/check_engine.h"

#include "engine_fixture.h"

using namespace Qt::Literals::StringLiterals;

namespace sentrel::test {
namespace {

class ClockChangeTest : public EngineTest
{
protected:
    // Ticks of monitoring, each a second later, each pass waited out; the
    // seconds after which a pass began.
    QList<int> tickFor(int seconds)
    {
        QList<int> passesAt;
        for (int second = 1; second <= seconds; ++second) {
            clock.advanceSeconds(1);
            engine.tmrCheckSitesTick();
            if (!engine.isChecking())
                continue;
            passesAt << second;
            EXPECT_TRUE(waitUntil([this] { return !engine.isChecking(); }));
        }
        return passesAt;
    }
};

// The fault it mends: a request in flight as the lid closed failed after
// waking as a time-out, and the site was recorded down.
TEST_F(ClockChangeTest, ACheckInFlightAcrossASleepIsDroppedAndTheSiteCheckedOnceAfterWaking)
{
    changeSettings(*store, [](Settings &values) { values.timeout = 1; });
    const qint16 id = addSite(server.url(u"/held"_s));
    start();
    ASSERT_TRUE(waitUntil([this] { return server.requestCount(u"/held"_s) == 1; }));

    clock.sleepSeconds(3600);
    ASSERT_TRUE(waitForPasses(1)); // the request times out, seen after the sleep

    EXPECT_EQ(logRowsOf(id), 0);
    EXPECT_EQ(siteField(id, "failure").toInt(), 0);
    EXPECT_EQ(siteField(id, "lastChecked").toString(), u"2000-01-01 00:00:00"_s);
    EXPECT_TRUE(alerts.isEmpty());

    // The next tick notices the sleep; with nothing to wait on for the
    // network, the site that fell due is checked at once, and once.
    changeSite(*store, id, [&](Site &site) { site.url = server.url(u"/page"_s); });
    EXPECT_EQ(tickFor(120), QList<int>{1});
    EXPECT_EQ(logRowsOf(id), 1);
    EXPECT_EQ(siteField(id, "success").toInt(), 1);
}

// The fault it mends: a clock set back by a day stopped every check for that
// day, each site's last check lying in the future.
TEST_F(ClockChangeTest, AClockSetBackChecksEachSiteWhenItsIntervalRunsOutFromNow)
{
    const qint16 a = addSite(server.url(u"/page?site=a"_s));
    const qint16 b = addSite(server.url(u"/page?site=b"_s));
    ASSERT_TRUE(startAndFinishPass());
    engine.tmrCheckSitesTick();
    ASSERT_EQ(engine.secondsLeft(), 600);

    const QString checkedBefore = siteField(a, "lastChecked").toString();
    clock.setNowUtc(clock.nowUtc().addDays(-1));
    // The tick that notices the change checks nothing, and the time of the
    // last check stays the one it ran at.
    EXPECT_EQ(tickFor(1), QList<int>{});
    EXPECT_EQ(siteField(a, "lastChecked").toString(), checkedBefore);
    EXPECT_EQ(siteField(b, "lastChecked").toString(), checkedBefore);
    // Every site is checked every ten minutes, counted from the first tick
    // after the change (which due by whole minutes makes 601 s).
    EXPECT_EQ(tickFor(1299), (QList<int>{600, 1200}));
    EXPECT_EQ(siteField(a, "success").toInt(), 3);
    EXPECT_EQ(siteField(b, "success").toInt(), 3);
    EXPECT_EQ(siteField(a, "lastChecked").toString(), u"2026-03-09 10:20:31"_s);
}

// A clock set forward makes every site due once: one pass, not a burst of
// passes catching up.
TEST_F(ClockChangeTest, AClockSetForwardMakesEachSiteDueOnce)
{
    for (const char *site : {"a", "b", "c"})
        addSite(server.url(u"/page?site="_s + QLatin1String(site)));
    ASSERT_TRUE(startAndFinishPass());
    ASSERT_EQ(server.requestCount(), 3);

    clock.setNowUtc(clock.nowUtc().addDays(1));
    EXPECT_EQ(tickFor(900), (QList<int>{1, 601}));
    EXPECT_EQ(server.requestCount(), 9);
    EXPECT_TRUE(failures.isEmpty());
}

} // namespace
} // namespace sentrel::test
