#pragma once

#include <QDBusConnection>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace sentrel {

// What a notification is about: the sites, and the one down site whose
// difference can be shown (0: none).
struct NotificationAbout
{
    QList<qint16> sites;
    qint16 differenceSite = 0;
};

struct SiteAlert;

// Desktop notifications through the freedesktop notification service on the
// session bus. A notification that no service takes (no bus, no service, an
// error) is handed on by undelivered, for the tray icon to show instead.
// Where the service offers actions, a notification about sites carries the
// buttons "Show", "Show Difference" (about one down site) and "Snooze 1 hour".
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
    // The action keys of the buttons, as the service reports them.
    static inline const QString showAction = QStringLiteral("show");
    static inline const QString differenceAction = QStringLiteral("difference");
    static inline const QString snoozeAction = QStringLiteral("snooze");

    explicit DesktopNotifier(const QDBusConnection &bus, QObject *parent = nullptr);
    ~DesktopNotifier() override;

    using About = NotificationAbout;

    // Shows a notification without waiting; a click on it (its default action)
    // is clicked(), its buttons the signals below.
    void notify(const QString &summary, const QString &body, const About &about = {});
    // Announces that a site went down ("Down: <url>" and the reason) or is up
    // again ("Recovered: <url>" and how long it was down).
    void announce(const SiteAlert &alert, const About &about = {});
    // Whether the service's notification id is one of ours, still open.
    bool isOpen(uint id) const { return m_open.contains(id); }

Q_SIGNALS:
    void clicked();
    void showRequested();
    void differenceRequested(qint16 idSite);
    void snoozeRequested(const QList<qint16> &idSites);
    void undelivered(const QString &summary, const QString &body);
    // Each notification ends in one of these: taken by the service (true) or
    // not (false, after undelivered).
    void delivered(bool taken);

private Q_SLOTS:
    void onActionInvoked(uint id, const QString &actionKey);
    void onNotificationClosed(uint id, uint reason);

private:
    struct Pending
    {
        QString summary;
        QString body;
        About about;
    };
    // Asks the service once what it offers; the notifications wait for the answer.
    void askCapabilities();
    void send(const Pending &notification);

    QDBusConnection m_bus;
    QHash<uint, About> m_open; // ids the service gave our notifications
    std::optional<bool> m_offersActions; // none until the service has said
    bool m_asking = false;
    QList<Pending> m_waiting;
};

} // namespace sentrel
