#pragma once

#include "base/site_state.h"
#include "engine/maintenance_schedule.h"
#include "engine/mute.h"
#include "store/site_record.h"
#include "ui/main_window/tray_icon.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QDBusConnection;
class QLabel;
class QWidget;

namespace sentrel {

class CheckEngine;
class Clock;
class TurnNotices;
class SiteGrid;
class StatusLine;
class m;

// The main window's desktop presence: the tray icon with the sites' state and
// its menu, muting the alerts, snoozing sites (a maintenance window from now),
// desktop notifications when a site goes down or is up again (gathered into
// one while alerts are grouped, with buttons where the service has them),
// the footer that says whether Sentrel watches on with the window closed, and
// whether closing the window goes to the tray.
class TrayPresence : public QObject
{
    Q_OBJECT
public:
    struct Desktop
    {
        const QDBusConnection *notificationBus = nullptr; // the session bus when null
        std::function<bool()> trayAvailable; // the desktop's answer when null
        QString dataDirectoryShown; // empty for the usual data directory
    };

    // The presence of window, on the sites of store that engine checks and
    // grid shows; it writes on status and footer.
    TrayPresence(m &store, CheckEngine &engine, const Clock &clock, Desktop desktop,
        const SiteGrid &grid, StatusLine &status, QLabel &footer, QWidget &window);

    // Shows the icon where the desktop has a tray, or waits up to waitSeconds
    // for one that comes later.
    void start(int waitSeconds);
    // The window is going away: the icon leaves the tray, and its menu
    // reaches nothing more.
    void end();

    TrayIcon *icon() const { return m_tray; }
    // At start, minimized: true when the window stays hidden, in the tray or
    // waiting for one (it shows when none comes).
    bool keepsHiddenAtStart();
    void showWindow();
    // The tray counts the active sites from the grid's refill and the results
    // since, not from a read of every site.
    void keepSites(const QList<Site> &sites);
    void update();
    void mute(mute::Choice choice);
    void unmute();
    // A mute ends by itself: the status line, footer and tray say so.
    void showMuteState();
    // Snoozes the sites' alerts: each goes under maintenance from now until
    // the choice's end; resuming ends those windows (none: every site's).
    void snooze(const QList<qint16> &idSites, mute::Choice until);
    void resume(const std::optional<QList<qint16>> &idSites);
    // The sites inside a maintenance window now, as the tray counts them.
    void showMaintenance(const MaintenanceSchedule::Covered &covered);
    void showFooter();
    bool closesToTray() const;

Q_SIGNALS:
    // Quit in the tray's menu.
    void quitRequested();
    // A snooze or a resume changed the maintenance windows.
    void maintenanceChanged();
    // "Show Difference" in a notification about the site.
    void differenceRequested(qint16 idSite);
    // A desktop notification was taken by the notification service, or not
    // (the tray shows it then, where there is one).
    void desktopNotified(bool taken);

private:
    void noteSite(qint16 idSite, SiteCondition condition);
    // This machine went offline (or is back): the tray says so, and a desktop
    // notification once.
    void noteOffline(bool offline);
    // The active sites the tray counts as down or failing.
    QList<qint16> troubledSites() const;

    m &m_store;
    CheckEngine &m_engine;
    const Clock &m_clock;
    Desktop m_desktop;
    const SiteGrid &m_grid;
    StatusLine &m_status;
    QLabel &m_footer;
    QWidget &m_window;
    bool m_ended = false;
    TrayIcon *m_tray = nullptr;
    bool m_showIfNoTray = false; // started minimized, waiting for a tray
    QList<std::optional<TraySite>> m_trayOfRow; // by grid row; none for an inactive site
    TurnNotices *m_notices;
    MaintenanceSchedule::Covered m_covered;
    QString m_muteText; // as shown: "Alerts muted until ...", empty when not muted
    QString m_footerText;
    QString m_offlineText; // "Offline: checks resume ...", empty while online
};

} // namespace sentrel
