/*
 * Turns site alerts into desktop notifications while the stored settings ask for them.
 * notifyTurn() hands a turn straight to notify(), or keeps it in m_gatheredTurns and opens the
 * group window, whose due signal brings the whole list to the same notify(). Notes skip the
 * gathering and have a notifier of their own. Both notifiers are made on first use, and their
 * signals are passed on as this object's.
 */
#include "alerts/turn_notices.h"

#include "alerts/alert_group_window.h"
#include "alerts/desktop_notifier.h"
#include "base/short_list.h"
#include "store/store.h"

#include <QDBusConnection>

#include <utility>

namespace sentrel {

// bus is kept as a pointer and read when each notifier is made, so one that is not null must live
// until then.
TurnNotices::TurnNotices(
    m &store, const Clock &clock, const QDBusConnection *bus, Buttons buttons, QObject *parent)
    : QObject(parent),
      m_store(store),
      m_bus(bus),
      m_buttons(buttons),
      m_group(new AlertGroupWindow(clock, this))
{
    connect(m_group, &AlertGroupWindow::due, this, &TurnNotices::notifyGathered);
}

void TurnNotices::stop()
{
    // The list is cleared along with the window, or its turns would go out with a later group.
    m_group->close();
    m_gatheredTurns.clear();
}

DesktopNotifier &TurnNotices::notifier()
{
    if (!m_notifier) {
        // The session bus is asked for only now: a program that never notifies
        // never connects to it.
        m_notifier = new DesktopNotifier(m_bus ? *m_bus : QDBusConnection::sessionBus(), this);
        connect(m_notifier, &DesktopNotifier::clicked, this, &TurnNotices::showRequested);
        connect(m_notifier, &DesktopNotifier::undelivered, this, &TurnNotices::undelivered);
        connect(m_notifier, &DesktopNotifier::delivered, this, &TurnNotices::delivered);
        connect(m_notifier, &DesktopNotifier::showRequested, this, &TurnNotices::showRequested);
        connect(m_notifier, &DesktopNotifier::differenceRequested, this,
            &TurnNotices::differenceRequested);
        connect(m_notifier, &DesktopNotifier::snoozeRequested, this, &TurnNotices::snoozeRequested);
    }
    return *m_notifier;
}

void TurnNotices::notifyTurn(const SiteAlert &alert)
{
    int groupSeconds = 0;
    try {
        // Read again for each turn, so a changed setting counts from the next one. When the store
        // throws, the turn goes without a notice.
        const Settings settings = m_store.settings();
        if (!settings.desktopNotify)
            return;
        groupSeconds = settings.groupSeconds();
    } catch (const std::exception &) {
        return;
    }
    // While alerts are grouped, the turns of the group's time are one notification.
    if (groupSeconds > 0 || m_group->isOpen()) {
        // A window still open gathers even if the setting is 0 by now, so this turn does not
        // overtake those waiting.
        m_gatheredTurns.append(alert);
        m_group->open(groupSeconds);
        return;
    }
    notify({alert});
}

void TurnNotices::notifyNote(const QString &summary, const QString &body)
{
    try {
        if (!m_store.settings().desktopNotify)
            return;
    } catch (const std::exception &) {
        return;
    }
    if (!m_noteNotifier) {
        // delivered is left unconnected here; through the other notifier a note would be reported
        // like a site's alert.
        m_noteNotifier = new DesktopNotifier(m_bus ? *m_bus : QDBusConnection::sessionBus(), this);
        connect(m_noteNotifier, &DesktopNotifier::clicked, this, &TurnNotices::showRequested);
        connect(m_noteNotifier, &DesktopNotifier::undelivered, this, &TurnNotices::undelivered);
    }
    m_noteNotifier->notify(summary, body);
}

void TurnNotices::notifyGathered()
{
    // The list is emptied before notify() runs, so each turn is announced once and the next group
    // starts empty.
    notify(std::exchange(m_gatheredTurns, {}));
}

void TurnNotices::notify(const QList<SiteAlert> &turns)
{
    if (turns.isEmpty())
        return;
    NotificationAbout about;
    QStringList down;
    QStringList lines;
    for (const SiteAlert &turn : turns) {
        // A site that went down and came back within the group is named once, though both turns
        // get a line.
        if (!about.sites.contains(turn.idSite))
            about.sites.append(turn.idSite);
        if (turn.kind == AlertKind::Down) {
            down << turn.url;
            // Set only while there is a single down turn: after site 4 it is 4, after a further
            // one 0, and it stays 0 from then on.
            about.differenceSite = down.size() == 1 ? turn.idSite : 0;
            lines << QStringLiteral("Down: %1 (%2)").arg(turn.url, turn.reason);
        } else {
            lines << QStringLiteral("Up again: ") + turn.url;
        }
    }
    // A notice without buttons names no site: the service then offers none.
    if (m_buttons == Buttons::None)
        about = {};
    if (turns.size() == 1) {
        notifier().announce(turns.constFirst(), about);
        return;
    }
    const qsizetype up = turns.size() - down.size();
    const auto sites = [](qsizetype n) {
        return n == 1 ? QStringLiteral("1 site") : QStringLiteral("%1 sites").arg(n);
    };
    // The noun is written once: three up turns alone give "3 sites up again", but after a down
    // part just "3 up again".
    QStringList summary;
    if (!down.isEmpty())
        summary << sites(down.size()) + QStringLiteral(" down");
    if (up > 0)
        summary << (down.isEmpty() ? sites(up) + QStringLiteral(" up again")
                                   : QStringLiteral("%1 up again").arg(up));
    notifier().notify(summary.join(QStringLiteral(", ")),
        shortList(lines).join(QLatin1Char('\n')), about);
}

} // namespace sentrel
