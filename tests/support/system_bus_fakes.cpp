/*
 * Fakes two system services on a private D-Bus daemon and points the process's system bus address
 * at it. The first call to instance() builds everything and end() takes it down. Each fake
 * registers over its own connection and then moves to one shared thread, where calls to it are
 * answered, while its signals go out from the thread that calls setState() or prepareForSleep().
 */
#include "support/system_bus_fakes.h"

#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

namespace sentrel::test {

namespace {

const QString networkManagerService = QStringLiteral("org.freedesktop.NetworkManager");
const QString networkManagerPath = QStringLiteral("/org/freedesktop/NetworkManager");
const QString logindService = QStringLiteral("org.freedesktop.login1");
const QString logindPath = QStringLiteral("/org/freedesktop/login1");

// Null before the first instance() and again after end().
std::unique_ptr<FakeSystemBus> &theBus()
{
    static std::unique_ptr<FakeSystemBus> bus;
    return bus;
}

} // namespace

FakeNetworkManager::FakeNetworkManager(QDBusConnection bus) : m_bus(std::move(bus))
{
    // The object goes first, so whoever sees the name appear finds the object in place; if that
    // fails the name is never claimed.
    m_registered = m_bus.registerObject(networkManagerPath, this,
                       QDBusConnection::ExportAllProperties | QDBusConnection::ExportAllSlots)
        && m_bus.registerService(networkManagerService);
}

FakeNetworkManager::~FakeNetworkManager()
{
    m_bus.unregisterService(networkManagerService);
    m_bus.unregisterObject(networkManagerPath);
}

void FakeNetworkManager::setState(uint state)
{
    // Stored before the signal goes out, so a listener that reads the properties in reply gets the
    // new state.
    m_state = state;
    QDBusMessage signal = QDBusMessage::createSignal(networkManagerPath,
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"));
    // The interface, its changed values and an empty list of invalidated ones: setState(20) sends
    // State 20 with Connectivity 1, setState(70) sends 70 with 4.
    signal << networkManagerService
           << QVariantMap{{QStringLiteral("State"), state},
                  {QStringLiteral("Connectivity"), connectivity()}}
           << QStringList();
    m_bus.send(signal);
}

FakeLogind::FakeLogind(QDBusConnection bus) : m_bus(std::move(bus))
{
    m_registered = m_bus.registerObject(logindPath, this, QDBusConnection::ExportAllSlots)
        && m_bus.registerService(logindService);
}

FakeLogind::~FakeLogind()
{
    m_bus.unregisterService(logindService);
    m_bus.unregisterObject(logindPath);
}

void FakeLogind::prepareForSleep(bool start)
{
    QDBusMessage signal = QDBusMessage::createSignal(logindPath,
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"));
    signal << start;
    m_bus.send(signal);
}

FakeSystemBus &FakeSystemBus::instance()
{
    std::unique_ptr<FakeSystemBus> &bus = theBus();
    if (!bus)
        bus.reset(new FakeSystemBus);
    return *bus;
}

void FakeSystemBus::end()
{
    theBus().reset();
}

FakeSystemBus::FakeSystemBus()
{
    // Both fakes stay null then, so check isRunning() before using networkManager() or logind().
    if (!m_bus.isRunning())
        return;
    // Must come before the first use of QDBusConnection::systemBus(), which connects once and
    // keeps that connection.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", m_bus.address().toUtf8());
    m_thread.start();
    m_networkManager = std::make_unique<FakeNetworkManager>(
        m_bus.connect(QStringLiteral("fake-network-manager")));
    m_networkManager->moveToThread(&m_thread);
    m_logind = std::make_unique<FakeLogind>(m_bus.connect(QStringLiteral("fake-logind")));
    m_logind->moveToThread(&m_thread);
}

FakeSystemBus::~FakeSystemBus()
{
    // Their thread ends first: nothing of theirs runs while they go.
    m_thread.quit();
    m_thread.wait();
    m_logind.reset();
    m_networkManager.reset();
}

} // namespace sentrel::test
