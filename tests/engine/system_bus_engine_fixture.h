#pragma once

#include "engine/system_reachability.h"
#include "engine_fixture.h"
#include "support/system_bus_fakes.h"

#include <QDBusConnection>

#include <memory>

namespace sentrel::test {

// A check engine as the program makes it, on the tests' own system bus:
// reachability from Qt's NetworkManager backend, which talks to the fake
// NetworkManager there, and logind's sleep signals from the fake logind.
class SystemBusEngineTest : public EngineTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bus().isRunning()) << bus().error().toStdString();
        bus().networkManager().setState(FakeNetworkManager::connectedGlobal);
        reachability = std::make_unique<SystemReachability>();
        ASSERT_TRUE(reachability->hasBackend());
        ASSERT_TRUE(
            waitUntil([this] { return reachability->state() == Reachability::State::Connected; }));
        engine.setReachability(reachability.get());
        engine.watchSleep(QDBusConnection::systemBus());
        QObject::connect(&engine, &CheckEngine::offlineChanged, &engine,
            [this](bool offline, const QString &reason) {
                offlineTurns << (offline ? QStringLiteral("offline: ") + reason
                                         : QStringLiteral("online"));
            });
    }

    static FakeSystemBus &bus() { return FakeSystemBus::instance(); }

    // NetworkManager's state changes, and the reachability follows.
    ::testing::AssertionResult setNetwork(uint state, Reachability::State expected)
    {
        bus().networkManager().setState(state);
        if (waitUntil([&] { return reachability->state() == expected; }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the reachability did not follow";
    }

    std::unique_ptr<SystemReachability> reachability;
    QStringList offlineTurns;
};

} // namespace sentrel::test
