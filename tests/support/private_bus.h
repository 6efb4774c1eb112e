#pragma once

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantMap>

#include <memory>

namespace sentrel::test {

// A D-Bus session bus of the test's own: dbus-daemon started with a
// configuration in a scratch directory, ended with the object. Tests never
// touch the user's session bus.
class PrivateBus
{
public:
    PrivateBus();
    ~PrivateBus();

    bool isRunning() const { return !m_address.isEmpty(); }
    QString address() const { return m_address; }
    QString error() const { return m_error; }
    // A new connection to the bus under its own name.
    QDBusConnection connect(const QString &name);

private:
    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_address;
    QString m_error;
    QStringList m_connections;
};

// One Notify call as the fake service received it.
struct NotifyCall
{
    QString appName;
    uint replacesId = 0;
    QString appIcon;
    QString summary;
    QString body;
    QStringList actions;
    QVariantMap hints;
    int expireTimeout = 0;
};

// The freedesktop notification service, faked on a private bus: it records
// each Notify and can say that a notification was clicked.
class FakeNotificationService : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    explicit FakeNotificationService(QDBusConnection bus);
    ~FakeNotificationService() override;
    bool isRegistered() const { return m_registered; }
    QList<NotifyCall> calls() const { return m_calls; }
    // The signal the service sends when the user clicks notification id.
    void click(uint id, const QString &action = QStringLiteral("default"));
    // The signal the service sends when notification id has gone.
    void close(uint id);
    // What GetCapabilities answers: "actions" and "body" unless set.
    void setCapabilities(const QStringList &capabilities) { m_capabilities = capabilities; }

public Q_SLOTS:
    uint Notify(const QString &appName, uint replacesId, const QString &appIcon,
        const QString &summary, const QString &body, const QStringList &actions,
        const QVariantMap &hints, int expireTimeout);
    QStringList GetCapabilities();

private:
    QDBusConnection m_bus;
    bool m_registered = false;
    QList<NotifyCall> m_calls;
    QStringList m_capabilities{QStringLiteral("actions"), QStringLiteral("body")};
};

} // namespace sentrel::test
