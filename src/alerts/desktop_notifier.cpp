/*
 * Sends notifications over D-Bus without blocking and turns the service's signals into Qt signals.
 * The first ones wait in m_waiting until GetCapabilities has been answered, since the buttons
 * depend on it; after that notify sends at once. An accepted notification is stored in m_open
 * under the id from the reply, and onActionInvoked looks there to decide which signal a click
 * becomes. Closing removes the entry, after which a click with that id does nothing.
 */
#include "alerts/desktop_notifier.h"

#include "engine/alert_policy.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>

namespace sentrel {

namespace {

const QString interfaceName = QStringLiteral("org.freedesktop.Notifications");
const QString defaultAction = QStringLiteral("default");

} // namespace

DesktopNotifier::DesktopNotifier(const QDBusConnection &bus, QObject *parent)
    : QObject(parent), m_bus(bus)
{
    if (!m_bus.isConnected())
        return;
    m_bus.connect(service, path, interfaceName, QStringLiteral("ActionInvoked"), this,
        SLOT(onActionInvoked(uint, QString)));
    m_bus.connect(service, path, interfaceName, QStringLiteral("NotificationClosed"), this,
        SLOT(onNotificationClosed(uint, uint)));
}

DesktopNotifier::~DesktopNotifier() = default;

void DesktopNotifier::notify(const QString &summary, const QString &body, const About &about)
{
    if (!m_bus.isConnected()) {
        Q_EMIT undelivered(summary, body);
        Q_EMIT delivered(false);
        return;
    }
    // This asks whether an answer exists, not what it is: an answer of false also sends at once,
    // without the site buttons.
    if (m_offersActions) {
        send({summary, body, about});
        return;
    }
    m_waiting.append({summary, body, about});
    askCapabilities();
}

void DesktopNotifier::askCapabilities()
{
    // Notifications that arrive while a question is under way only join the queue, and its one
    // answer releases them all.
    if (m_asking)
        return;
    m_asking = true;
    const QDBusMessage call = QDBusMessage::createMethodCall(
        service, path, interfaceName, QStringLiteral("GetCapabilities"));
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, callTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
        [this](QDBusPendingCallWatcher *finished) {
            finished->deleteLater();
            m_asking = false;
            const QDBusPendingReply<QStringList> reply = *finished;
            // A service that does not say offers no buttons; the notification still goes.
            m_offersActions
                = !reply.isError() && reply.value().contains(QStringLiteral("actions"));
            // The list is emptied before sending, and its entries go out in the order they came. A
            // failed question has set m_offersActions to false by now, so it is not asked again.
            for (const Pending &notification : std::exchange(m_waiting, {}))
                send(notification);
        });
}

void DesktopNotifier::send(const Pending &notification)
{
    // The list alternates key and label. The default action is included even when the service
    // offers no actions.
    QStringList actions{defaultAction, QStringLiteral("Show Sentrel")};
    const About &about = notification.about;
    if (m_offersActions.value_or(false) && !about.sites.isEmpty()) {
        actions << showAction << QStringLiteral("Show");
        if (about.differenceSite != 0)
            actions << differenceAction << QStringLiteral("Show Difference");
        actions << snoozeAction << QStringLiteral("Snooze 1 hour");
    }
    QDBusMessage call
        = QDBusMessage::createMethodCall(service, path, interfaceName, QStringLiteral("Notify"));
    const QVariantMap hints{{QStringLiteral("desktop-entry"), QStringLiteral("sentrel")}};
    // Replacing id 0 means a new notification, and -1 leaves the time on screen to the service;
    // the casts give the D-Bus types the call expects.
    call << QStringLiteral("Sentrel") << uint(0) << QStringLiteral("sentrel")
         << notification.summary << notification.body << actions << hints << qint32(-1);
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, callTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
        [this, notification](QDBusPendingCallWatcher *finished) {
            finished->deleteLater();
            const QDBusPendingReply<uint> reply = *finished;
            if (reply.isError()) {
                Q_EMIT undelivered(notification.summary, notification.body);
                Q_EMIT delivered(false);
                return;
            }
            // With 100 entries held, the whole table is emptied and the new one becomes the only
            // entry, so clicks on the earlier ones are ignored from then on.
            if (m_open.size() >= keptNotifications)
                m_open.clear();
            m_open.insert(reply.value(), notification.about);
            Q_EMIT delivered(true);
        });
}

void DesktopNotifier::announce(const SiteAlert &alert, const About &about)
{
    if (alert.kind == AlertKind::Recovered) {
        const QString downFor = downForText(alert);
        notify(QStringLiteral("Recovered: ") + alert.url,
            downFor.isEmpty() ? QStringLiteral("The site is up again.")
                              : QStringLiteral("The site is up again after being down for ")
                    + downFor + QLatin1Char('.'),
            about);
    } else {
        notify(QStringLiteral("Down: ") + alert.url, alert.reason, about);
    }
}

void DesktopNotifier::onActionInvoked(uint id, const QString &actionKey)
{
    // The signal can also concern another program's notification; an id that is not in m_open is
    // ignored.
    const auto found = m_open.constFind(id);
    if (found == m_open.constEnd())
        return;
    // A copy keeps the site list valid for the slots even if m_open changes while they run.
    const About about = *found;
    if (actionKey == defaultAction)
        Q_EMIT clicked();
    else if (actionKey == showAction)
        Q_EMIT showRequested();
    else if (actionKey == differenceAction && about.differenceSite != 0)
        Q_EMIT differenceRequested(about.differenceSite);
    else if (actionKey == snoozeAction && !about.sites.isEmpty())
        Q_EMIT snoozeRequested(about.sites);
}

void DesktopNotifier::onNotificationClosed(uint id, uint reason)
{
    Q_UNUSED(reason);
    m_open.remove(id);
}

} // namespace sentrel
