// Sleep and wake heard from logind, faked on the tests' own system bus: the
// pass under way ends without recording what was in flight, and after waking
// the checks wait for the network (at most a minute), then check the sites
// that fell due, once.
#include "system_bus_engine_fixture.h"

#include <QSignalSpy>

using namespace Qt::Literals::StringLiterals;

namespace sentrel::test {
namespace {

class SleepTest : public SystemBusEngineTest
{
protected:
    // Ticks of monitoring for seconds, each a second later.
    void tickFor(int seconds)
    {
        for (int second = 0; second < seconds; ++second) {
            clock.advanceSeconds(1);
            engine.tmrCheckSitesTick();
        }
    }

    bool heard(const QString &text)
    {
        return waitUntil([&] { return !status.isEmpty() && status.constLast() == text; });
    }

    const QString waking = u"Awake again: waiting for the network (up to 60 seconds)"_s;
};

TEST_F(SleepTest, APassAcrossASleepRecordsNothingAndTheChecksWaitForTheNetwork)
{
    const qint16 id = addSite(server.url(u"/held"_s));
    start();
    ASSERT_TRUE(waitUntil([this] { return server.requestCount(u"/held"_s) == 1; }));

    bus().logind().prepareForSleep(true);
    ASSERT_TRUE(waitForPasses(1));
    EXPECT_EQ(logRowsOf(id), 0);
    EXPECT_EQ(siteField(id, "lastChecked").toString(), u"2000-01-01 00:00:00"_s);
    ASSERT_TRUE(setNetwork(FakeNetworkManager::asleep, Reachability::State::Unknown));
    clock.sleepSeconds(600);
    tickFor(5); // asleep: nothing starts
    EXPECT_EQ(passesFinished, 1);

    changeSite(*store, id, [&](Site &site) { site.url = server.url(u"/page"_s); });
    bus().logind().prepareForSleep(false);
    ASSERT_TRUE(heard(waking));
    tickFor(30); // the network is not there yet
    processPendingEvents();
    EXPECT_EQ(passesFinished, 1);
    EXPECT_EQ(status.constLast(), waking);

    ASSERT_TRUE(setNetwork(FakeNetworkManager::connectedGlobal, Reachability::State::Connected));
    ASSERT_TRUE(waitForPasses(2));
    EXPECT_EQ(logRowsOf(id), 1);
    EXPECT_EQ(siteField(id, "success").toInt(), 1);
    tickFor(120); // once: the site is not due again for ten minutes
    processPendingEvents();
    EXPECT_EQ(passesFinished, 2);
    EXPECT_EQ(server.requestCount(u"/page"_s), 1);
    EXPECT_TRUE(alerts.isEmpty());
}

TEST_F(SleepTest, AfterAMinuteWithoutTheNetworkTheChecksAreOfflineUntilItIsBack)
{
    const qint16 id = addSite(server.url(u"/page"_s));
    ASSERT_TRUE(startAndFinishPass());
    bus().logind().prepareForSleep(true);
    ASSERT_TRUE(setNetwork(FakeNetworkManager::disconnected, Reachability::State::Disconnected));
    clock.sleepSeconds(3600);
    bus().logind().prepareForSleep(false);
    ASSERT_TRUE(heard(waking));

    tickFor(59);
    EXPECT_EQ(status.constLast(), waking);
    tickFor(1);
    EXPECT_EQ(status.constLast(), u"Offline: checks resume when the network is back"_s);
    EXPECT_EQ(offlineTurns.size(), 1);
    processPendingEvents();
    EXPECT_EQ(passesFinished, 1);

    ASSERT_TRUE(setNetwork(FakeNetworkManager::connectedGlobal, Reachability::State::Connected));
    ASSERT_TRUE(waitForPasses(2));
    EXPECT_EQ(logRowsOf(id), 2);
}

// With canaries the wait after waking asks them every 5 seconds; a minute on,
// the checks go on, and a site refused while the canaries are refused too is
// inconclusive.
TEST_F(SleepTest, AfterWakingTheCanariesAreAskedUntilTheMinuteIsOut)
{
    RefusedPort refusedCanary;
    changeSettings(*store, [&](Settings &values) { values.canaryUrls = refusedCanary.url(); });
    const qint16 id = addSite(refused.url());
    ASSERT_TRUE(setNetwork(FakeNetworkManager::connecting, Reachability::State::Unknown));
    start();
    ASSERT_TRUE(waitForPasses(1));
    ASSERT_TRUE(engine.isOffline()) << "the canaries did not answer";
    QSignalSpy asked(&engine, &CheckEngine::canariesAsked);
    bus().logind().prepareForSleep(true);
    clock.sleepSeconds(600);
    bus().logind().prepareForSleep(false);
    ASSERT_TRUE(heard(waking));
    ASSERT_TRUE(waitUntil([&] { return asked.size() == 1; })) << "asked at once";

    for (int second = 1; second <= 60; ++second) {
        clock.advanceSeconds(1);
        engine.tmrCheckSitesTick();
        if (engine.isAskingCanaries()) {
            const qsizetype before = asked.size();
            ASSERT_TRUE(waitUntil([&] { return asked.size() > before; }));
        }
    }
    ASSERT_TRUE(waitForPasses(2));
    EXPECT_EQ(asked.size(), 12 + 1) << "at 0, 5, ... 55 s, and once in the pass";
    EXPECT_EQ(scalar(u"select count(*) from log where idSite = ? and inconclusive = 1"_s, {id}), 2);
    EXPECT_TRUE(alerts.isEmpty());
}

} // namespace
} // namespace sentrel::test
