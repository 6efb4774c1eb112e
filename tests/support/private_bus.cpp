/*
 * Runs a dbus-daemon for a test and plays the desktop's notification service on it. The bus
 * constructor writes the configuration, starts the daemon and reads its address; connect() then
 * opens named connections to that address, and the fake service is registered on a connection
 * handed to it. Failures do not throw: they leave the address empty and a text in m_error, so
 * isRunning() is to be asked before connecting.
 */
#include "support/private_bus.h"
#include "support/wait.h"

#include <QDBusMessage>
#include <QFile>

namespace sentrel::test {

namespace {

// %1 becomes the scratch directory, where the daemon puts its socket. The policy lets a connection
// own any name, which the fake service needs to claim org.freedesktop.Notifications.
const char *const busConfig = R"(<!DOCTYPE busconfig PUBLIC
 "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

} // namespace

PrivateBus::PrivateBus()
{
    const QString configPath = m_dir.filePath(QStringLiteral("bus.conf"));
    QFile config(configPath);
    if (!config.open(QIODevice::WriteOnly)) {
        m_error = QStringLiteral("cannot write the bus configuration");
        return;
    }
    config.write(QString::fromLatin1(busConfig).arg(m_dir.path()).toUtf8());
    config.close();
    // Keeps standard error out of standard output, whose first line is read as the address.
    m_daemon.setProcessChannelMode(QProcess::SeparateChannels);
    m_daemon.start(QStringLiteral("dbus-daemon"),
        {QStringLiteral("--config-file=") + configPath, QStringLiteral("--nofork"),
            QStringLiteral("--print-address=1")});
    if (!m_daemon.waitForStarted(waitMs)) {
        m_error = QStringLiteral("dbus-daemon did not start: ") + m_daemon.errorString();
        return;
    }
    // Ends with a whole line or with the daemon's exit. If it exited without printing an address,
    // the error text is taken from its standard error.
    while (!m_daemon.canReadLine() && m_daemon.state() == QProcess::Running)
        m_daemon.waitForReadyRead(waitMs);
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    if (m_address.isEmpty())
        m_error = QStringLiteral("dbus-daemon gave no address: ")
            + QString::fromUtf8(m_daemon.readAllStandardError());
}

PrivateBus::~PrivateBus()
{
    // Qt keeps named connections in a table of its own until they are disconnected, so they are
    // ended here, before the daemon goes.
    for (const QString &name : std::as_const(m_connections))
        QDBusConnection::disconnectFromBus(name);
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(waitMs))
            m_daemon.kill();
        m_daemon.waitForFinished(waitMs);
    }
}

QDBusConnection PrivateBus::connect(const QString &name)
{
    m_connections << name;
    return QDBusConnection::connectToBus(m_address, name);
}

FakeNotificationService::FakeNotificationService(QDBusConnection bus) : m_bus(std::move(bus))
{
    // The object is in place before the name is claimed, so a client that sees the name finds the
    // object. If either step fails, m_registered is false.
    m_registered = m_bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), this,
                       QDBusConnection::ExportAllSlots)
        && m_bus.registerService(QStringLiteral("org.freedesktop.Notifications"));
}

FakeNotificationService::~FakeNotificationService()
{
    m_bus.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
    m_bus.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
}

uint FakeNotificationService::Notify(const QString &appName, uint replacesId,
    const QString &appIcon, const QString &summary, const QString &body, const QStringList &actions,
    const QVariantMap &hints, int expireTimeout)
{
    // The id is the number of calls so far, so a call with a replacesId gets a new id as well.
    m_calls.append({appName, replacesId, appIcon, summary, body, actions, hints, expireTimeout});
    return uint(m_calls.size()); // ids from 1
}

QStringList FakeNotificationService::GetCapabilities()
{
    return m_capabilities;
}

// The id is sent as given, without a look at the recorded calls.
void FakeNotificationService::click(uint id, const QString &action)
{
    QDBusMessage signal
        = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
            QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("ActionInvoked"));
    signal << id << action;
    m_bus.send(signal);
}

void FakeNotificationService::close(uint id)
{
    QDBusMessage signal
        = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
            QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("NotificationClosed"));
    signal << id << uint(2); // dismissed by the user
    m_bus.send(signal);
}

} // namespace sentrel::test
