#pragma once

#include "engine/alert_policy.h"

#include <QList>
#include <QObject>
#include <QString>

class QDBusConnection;

namespace sentrel {

class AlertGroupWindow;
class Clock;
class DesktopNotifier;
class m;

// The desktop notifications of sites going down and coming back, while the
// setting asks for them: one for each turn, or, while alerts are grouped, one
// for the turns of the group's time ("2 sites down, 1 up again"). With
// buttons each says which sites it is about, for its buttons where the service
// has them (Show, Show Difference, Snooze 1 hour); without, it has none.
class TurnNotices : public QObject
{
    Q_OBJECT
public:
    enum class Buttons { Offered, None };

    // bus: the session bus when null, asked for only when a first notice goes.
    TurnNotices(
        m &store, const Clock &clock, const QDBusConnection *bus, Buttons buttons, QObject *parent);

    void notifyTurn(const SiteAlert &alert);
    // A notice about no site (this machine has gone offline), at once, while
    // the setting asks for notices. It is no site's alert: delivered does not
    // count it.
    void notifyNote(const QString &summary, const QString &body);
    // The window is going away: what was gathered is dropped, nothing more goes.
    void stop();

Q_SIGNALS:
    // A click on a notice, or its Show.
    void showRequested();
    void differenceRequested(qint16 idSite);
    void snoozeRequested(const QList<qint16> &idSites);
    // A notice that no service took, for the tray icon to show.
    void undelivered(const QString &summary, const QString &body);
    // A notice was taken by the notification service, or not.
    void delivered(bool taken);

private:
    void notifyGathered();
    void notify(const QList<SiteAlert> &turns);
    DesktopNotifier &notifier();

    m &m_store;
    const QDBusConnection *m_bus;
    Buttons m_buttons;
    DesktopNotifier *m_notifier = nullptr;
    DesktopNotifier *m_noteNotifier = nullptr; // for notifyNote
    AlertGroupWindow *m_group;
    QList<SiteAlert> m_gatheredTurns;
};

} // namespace sentrel
