#pragma once

#include "engine/alert_policy.h"
#include "engine/mute.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace sentrel {

class Clock;

// The sites' state at a glance, as the tray icon shows it. SomeFailing is
// amber: a site failing, recovering or slow. Offline: this machine is, and
// the checks wait for its network.
struct TrayState
{
    // SomeUnderMaintenance: every other site up; a site in a maintenance
    // window is neither up nor down.
    enum class Look {
        Stopped,
        AllUp,
        SomeNotChecked,
        SomeFailing,
        SomeDown,
        Offline,
        SomeUnderMaintenance
    };
    Look look = Look::Stopped;
    QStringList downSites; // addresses, in site order
    QStringList failingSites; // the same
    QStringList recoveringSites; // the same
    QStringList slowSites; // the same
    QStringList maintenanceSites; // the same: inside a maintenance window
    int notCheckedSites = 0;
    QString muteText; // "Alerts muted until ...", empty when not muted
    QString dataDirectory; // where the data is, when not in the usual place
    QString offlineText; // "Offline: checks resume ...", empty while online
};

// One active site as the tray counts it.
struct TraySite
{
    QString url;
    SiteCondition condition = SiteCondition::Up;
    qint16 id = 0;
};

// The state of the active sites; offlineText, while monitoring, makes the look Offline.
TrayState summarizeSites(
    bool monitoring, const QList<TraySite> &activeSites, const QString &offlineText = {});

// The tray icon: coloured by the state, a tool tip naming the down and the
// failing sites and those under maintenance, and a menu (Show Sentrel,
// Start, Stop, Mute alerts, Snooze alerts of the sites down or failing,
// Resume alerts, Quit).
// Where the desktop has no tray it stays hidden and the program works as
// without it; a tray that comes a little later (a tray host started after
// Sentrel at login) can be waited for.
class TrayIcon : public QObject
{
    Q_OBJECT
public:
    // How often a wait for the tray looks for it.
    static constexpr int trayLookMs = 500;

    // trayAvailable answers whether the desktop has a tray now; the desktop's
    // own answer when null.
    explicit TrayIcon(QObject *parent = nullptr, std::function<bool()> trayAvailable = {});
    ~TrayIcon() override;

    static bool desktopHasTray();
    static QColor colourOf(TrayState::Look look);
    static QString toolTipOf(const TrayState &state);

    // Shows the icon where the desktop has a tray; answers whether it is shown.
    bool showIfPossible();
    bool isShown() const;
    // Waits for a tray, up to seconds on the clock: the icon shows in it when
    // it comes (trayAppeared), or the wait ends without one (noTrayCame).
    void waitForTray(const Clock &clock, int seconds);
    bool isWaitingForTray() const { return m_trayWait.isActive(); }
    // One look for the tray while waiting for one, as the wait's timer takes it.
    void lookForTray();
    void hide();
    void setState(const TrayState &state);
    void setMonitoring(bool monitoring);
    // A message from the tray icon, for a notification no service took.
    void showMessage(const QString &title, const QString &body);

    QSystemTrayIcon &icon() { return *m_icon; }
    QMenu &menu() { return *m_menu; }
    QColor colour() const { return colourOf(m_state.look); }

Q_SIGNALS:
    void showRequested();
    void startRequested();
    void stopRequested();
    void muteRequested(mute::Choice choice);
    void unmuteRequested();
    void snoozeRequested(mute::Choice choice);
    void resumeRequested();
    void quitRequested();
    void trayAppeared();
    void noTrayCame();

private:
    QAction *addAction(QMenu &menu, const QString &text, const char *name);

    std::function<bool()> m_trayAvailable;
    QTimer m_trayWait{this};
    const Clock *m_clock = nullptr; // of the wait
    QDateTime m_waitUntil;
    QMenu *m_menu;
    QSystemTrayIcon *m_icon;
    QAction *m_start = nullptr;
    QAction *m_stop = nullptr;
    QAction *m_unmute = nullptr;
    QMenu *m_snoozeMenu = nullptr;
    TrayState m_state;
    bool m_stateShown = false;
};

} // namespace sentrel
