// The system's word on its network, through Qt's NetworkManager backend
// talking to a fake NetworkManager on the tests' own system bus: while the
// system says it is disconnected no pass starts, and a pass under way takes
// its checks' network failures as inconclusive.
#include "system_bus_engine_fixture.h"

using namespace Qt::Literals::StringLiterals;

namespace sentrel::test {
namespace {

class ReachabilityTest : public SystemBusEngineTest
{
};

TEST_F(ReachabilityTest, FollowsNetworkManager)
{
    QList<Reachability::State> told;
    QObject::connect(reachability.get(), &Reachability::changed, &engine,
        [&](Reachability::State state) { told << state; });

    EXPECT_TRUE(setNetwork(FakeNetworkManager::disconnected, Reachability::State::Disconnected));
    EXPECT_TRUE(setNetwork(FakeNetworkManager::connecting, Reachability::State::Unknown));
    EXPECT_TRUE(setNetwork(FakeNetworkManager::asleep, Reachability::State::Unknown));
    EXPECT_TRUE(setNetwork(FakeNetworkManager::connectedGlobal, Reachability::State::Connected));
    EXPECT_EQ(told,
        (QList<Reachability::State>{Reachability::State::Disconnected, Reachability::State::Unknown,
            Reachability::State::Connected}));
}

// The fault it mends: a pass ran and found every site down.
TEST_F(ReachabilityTest, WhileTheSystemIsDisconnectedNoPassStartsAndItStartsWhenItIsBack)
{
    const qint16 id = addSite(server.url(u"/page"_s));
    ASSERT_TRUE(setNetwork(FakeNetworkManager::disconnected, Reachability::State::Disconnected));

    start();
    for (int second = 0; second < 120; ++second) {
        clock.advanceSeconds(1);
        engine.tmrCheckSitesTick();
    }
    processPendingEvents();

    EXPECT_EQ(server.requestCount(), 0);
    EXPECT_EQ(passesFinished, 0);
    EXPECT_EQ(logRowsOf(id), 0);
    EXPECT_EQ(status.constLast(), u"Offline: checks resume when the network is back"_s);
    EXPECT_EQ(offlineTurns,
        QStringList{u"offline: the system says this machine is not connected to any network"_s});
    EXPECT_TRUE(engine.isOffline());
    EXPECT_EQ(states, QList<RunState>{RunState::pause}) << "on and waiting";

    // Back: Start's pass over every site runs at once.
    ASSERT_TRUE(setNetwork(FakeNetworkManager::connectedGlobal, Reachability::State::Connected));
    ASSERT_TRUE(waitForPasses(1));
    EXPECT_EQ(server.requestCount(), 1);
    EXPECT_EQ(siteField(id, "success").toInt(), 1);
    EXPECT_EQ(offlineTurns.constLast(), u"online"_s);
    EXPECT_FALSE(engine.isOffline());
}

// While NetworkManager connects again it tells nothing yet: the checks wait
// for its "connected", however long that takes, rather than run a pass that
// would find every site down.
TEST_F(ReachabilityTest, AfterADisconnectTheChecksWaitWhileTheSystemConnects)
{
    const qint16 id = addSite(server.url(u"/page"_s));
    ASSERT_TRUE(setNetwork(FakeNetworkManager::disconnected, Reachability::State::Disconnected));
    start();
    ASSERT_TRUE(setNetwork(FakeNetworkManager::connecting, Reachability::State::Unknown));
    for (int second = 0; second < 10 * 60; ++second) {
        clock.advanceSeconds(1);
        engine.tmrCheckSitesTick();
    }
    processPendingEvents();

    EXPECT_EQ(server.requestCount(), 0);
    EXPECT_EQ(passesFinished, 0);
    EXPECT_TRUE(engine.isOffline());

    ASSERT_TRUE(setNetwork(FakeNetworkManager::connectedGlobal, Reachability::State::Connected));
    ASSERT_TRUE(waitForPasses(1));
    EXPECT_EQ(siteField(id, "success").toInt(), 1);
    EXPECT_FALSE(engine.isOffline());
}

// The fault it mends: the refused site was recorded down and alerted.
TEST_F(ReachabilityTest, ADisconnectDuringAPassMakesItsNetworkFailuresInconclusive)
{
    const qint16 held = addSite(server.url(u"/held"_s));
    const qint16 refusedSite = addSite(refused.url());
    start();
    ASSERT_TRUE(waitUntil([this] { return server.requestCount(u"/held"_s) == 1; }));

    ASSERT_TRUE(setNetwork(FakeNetworkManager::disconnected, Reachability::State::Disconnected));
    server.releaseHeld();
    ASSERT_TRUE(waitForPasses(1));

    // The answer that came is judged; the refusal tells nothing.
    EXPECT_EQ(siteField(held, "success").toInt(), 1);
    EXPECT_EQ(siteField(refusedSite, "failure").toInt(), 0);
    EXPECT_EQ(scalar(u"select inconclusive from log where idSite = ?"_s, {refusedSite}), 1);
    EXPECT_TRUE(alerts.isEmpty());
    EXPECT_TRUE(engine.isOffline());
}

} // namespace
} // namespace sentrel::test
