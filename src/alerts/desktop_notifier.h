#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QSet>
#include <QString>

namespace sentrel {

struct SiteAlert;

// Desktop notifications through the freedesktop notification service on the
// session bus. A notification that no service takes (no bus, no service, an
// error) is handed on by undelivered, for the tray icon to show instead.
class DesktopNotifier : public QObject
{
    Q_OBJECT
public:
    static inline const QString service = QStringLiteral("org.freedesktop.Notifications");
    static inline const QString path = QStringLiteral("/org/freedesktop/Notifications");
    // How long the service may take to answer.
    static constexpr int callTimeoutMs = 5000;
    // Notifications still open whose click is awaited; older ones are forgotten.
    static constexpr int keptNotifications = 100;

    explicit DesktopNotifier(const QDBusConnection &bus, QObject *parent = nullptr);
    ~DesktopNotifier() override;

    // Shows a notification without waiting; a click on it (its default action) is clicked().
    void notify(const QString &summary, const QString &body);
    // Announces that a site went down ("Down: <url>" and the reason) or is up
    // again ("Recovered: <url>" and how long it was down).
    void announce(const SiteAlert &alert);
    // Whether the service's notification id is one of ours, still open.
    bool isOpen(uint id) const { return m_open.contains(id); }

Q_SIGNALS:
    void clicked();
    void undelivered(const QString &summary, const QString &body);
    // Each notification ends in one of these: taken by the service (true) or
    // not (false, after undelivered).
    void delivered(bool taken);

private Q_SLOTS:
    void onActionInvoked(uint id, const QString &actionKey);
    void onNotificationClosed(uint id, uint reason);

private:
    QDBusConnection m_bus;
    QSet<uint> m_open; // ids the service gave our notifications
};

} // namespace sentrel
