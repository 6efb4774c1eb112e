#pragma once

#include "support/private_bus.h"

#include <QDBusConnection>
#include <QObject>
#include <QThread>

#include <atomic>
#include <memory>

namespace sentrel::test {

// NetworkManager, faked on a private bus: the State and Connectivity
// properties Qt's QNetworkInformation reads, and the PropertiesChanged signal
// NetworkManager sends when its state changes. It answers from a thread of
// its own: Qt's backend asks for the properties with a call that blocks the
// thread that makes it.
class FakeNetworkManager : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.NetworkManager")
    Q_PROPERTY(uint State READ state)
    Q_PROPERTY(uint Connectivity READ connectivity)
public:
    // NetworkManager's states (NMState).
    static constexpr uint asleep = 10;
    static constexpr uint disconnected = 20;
    static constexpr uint connecting = 40;
    static constexpr uint connectedGlobal = 70;

    explicit FakeNetworkManager(QDBusConnection bus);
    ~FakeNetworkManager() override;
    bool isRegistered() const { return m_registered; }

    uint state() const { return m_state; }
    uint connectivity() const { return m_state == connectedGlobal ? 4 : 1; }
    // Changes the state and says so on the bus.
    void setState(uint state);

private:
    QDBusConnection m_bus;
    bool m_registered = false;
    std::atomic<uint> m_state = connectedGlobal;
};

// logind, faked on a private bus: it sends PrepareForSleep as the machine
// goes to sleep (true) and wakes (false).
class FakeLogind : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    explicit FakeLogind(QDBusConnection bus);
    ~FakeLogind() override;
    bool isRegistered() const { return m_registered; }

    void prepareForSleep(bool start);

private:
    QDBusConnection m_bus;
    bool m_registered = false;
};

// A system bus of the tests' own for the whole test program: a private bus
// that QDBusConnection::systemBus() (and with it Qt's NetworkManager backend)
// and the programs the test starts reach through DBUS_SYSTEM_BUS_ADDRESS,
// with NetworkManager and logind faked on it, both answering from a thread of
// their own. Made by the first call, before anything asks for the system
// bus, and ended after the program's last test (system_bus_environment.cpp).
class FakeSystemBus
{
public:
    static FakeSystemBus &instance();
    // Ends the bus; the tests' global environment calls it after the last test.
    static void end();

    bool isRunning() const { return m_bus.isRunning(); }
    QString error() const { return m_bus.error(); }
    FakeNetworkManager &networkManager() { return *m_networkManager; }
    FakeLogind &logind() { return *m_logind; }

    ~FakeSystemBus();

private:
    FakeSystemBus();

    PrivateBus m_bus;
    QThread m_thread;
    std::unique_ptr<FakeNetworkManager> m_networkManager;
    std::unique_ptr<FakeLogind> m_logind;
};

} // namespace sentrel::test
