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

void DesktopNotifier::notify(const QString &summary, const QString &body)
{
    if (!m_bus.isConnected()) {
        Q_EMIT undelivered(summary, body);
        Q_EMIT delivered(false);
        return;
    }
    QDBusMessage call
        = QDBusMessage::createMethodCall(service, path, interfaceName, QStringLiteral("Notify"));
    const QVariantMap hints{{QStringLiteral("desktop-entry"), QStringLiteral("sentrel")}};
    call << QStringLiteral("Sentrel") << uint(0) << QStringLiteral("sentrel") << summary << body
         << QStringList{defaultAction, QStringLiteral("Show Sentrel")} << hints << qint32(-1);
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, callTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
        [this, summary, body](QDBusPendingCallWatcher *finished) {
            finished->deleteLater();
            const QDBusPendingReply<uint> reply = *finished;
            if (reply.isError()) {
                Q_EMIT undelivered(summary, body);
                Q_EMIT delivered(false);
                return;
            }
            if (m_open.size() >= keptNotifications)
                m_open.clear();
            m_open.insert(reply.value());
            Q_EMIT delivered(true);
        });
}

void DesktopNotifier::announce(const SiteAlert &alert)
{
    if (alert.kind == AlertKind::Recovered) {
        const QString downFor = downForText(alert);
        notify(QStringLiteral("Recovered: ") + alert.url,
            downFor.isEmpty() ? QStringLiteral("The site is up again.")
                              : QStringLiteral("The site is up again after being down for ")
                    + downFor + QLatin1Char('.'));
    } else {
        notify(QStringLiteral("Down: ") + alert.url, alert.reason);
    }
}

void DesktopNotifier::onActionInvoked(uint id, const QString &actionKey)
{
    if (actionKey == defaultAction && m_open.contains(id))
        Q_EMIT clicked();
}

void DesktopNotifier::onNotificationClosed(uint id, uint reason)
{
    Q_UNUSED(reason);
    m_open.remove(id);
}

} // namespace sentrel
