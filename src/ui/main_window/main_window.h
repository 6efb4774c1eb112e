#pragma once

#include "engine/mute.h"
#include "engine/run_state.h"
#include "store/site_record.h"
#include "ui/main_window/tray_icon.h"

#include <QDateTime>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>

class QDBusConnection;
class QLabel;
class QMessageBox;

namespace sentrel {

class AdPanel;
class AlertDispatch;
class CheckEngine;
class ClickableLabel;
class Clock;
class CommandBar;
class FilterBar;
class Inet;
class PageFetch;
class PassProgressBar;
class Reachability;
class ReportTimer;
class RunClock;
class RunLightsView;
class SiteGrid;
class StatusLine;
class SystemOperations;
class TrayPresence;
class WindowCommands;
class m;
namespace metrics {
class MetricsService;
}

// The main window: the command bar, the run-state lights, the advertisement,
// the site grid, the status line, the pass progress bar, the run-time clock
// and the footer, each a part of its own that this window puts together and
// answers for. It owns the store, the check engine with its transfer
// controls, the alerts and every timer; closing it ends the program.
class master : public QMainWindow
{
    Q_OBJECT
public:
    struct Setup
    {
        QString programDirectory;
        QByteArray passwordKey;
        const Clock *clock = nullptr; // the system clock when null
        SystemOperations *system = nullptr; // the desktop when null
        QString startupNotice; // shown after "Ready ..." when set
        const QDBusConnection *notificationBus = nullptr; // the session bus when null
        // Where logind says the machine sleeps; the system bus when null.
        const QDBusConnection *sleepBus = nullptr;
        // The system's word on its network; the desktop's (NetworkManager) when null.
        Reachability *reachability = nullptr;
        // Whether the desktop has a tray now; the desktop's answer when null.
        std::function<bool()> trayAvailable;
        // The data is not in the usual place (--data-dir): the title and the
        // tray say where it is.
        bool dataDirectoryNamed = false;
    };

    // Opens the store (a StoreError leaves the constructor) and runs Form_Load.
    explicit master(const Setup &setup);
    ~master() override;

    void fullInit();
    void init();
    void setupGrid();
    // One row per site, in the order given; then the URL cells coloured by
    // each site's state. init gives both the sites it has just read.
    void fillGrid(const QList<Site> &sites);
    void colorAllRows(const QList<Site> &sites);
    void refreshSiteRow(qint16 id);
    // The rows of the sites the engine recorded are refreshed together, once
    // an event-loop turn (and at the end of a pass), not once for each result,
    // from the recorded site the engine sends: no read of the store.
    void refreshSiteRowSoon(const Site &recorded);
    void refreshPendingRows();
    void brighten(qint16 idSite, bool bAction);
    bool showStatus(const QString &strStatus);
    void resetClock();
    void updateRunTime();
    // Shows a run state on the lights; the blink step moves the lit colour.
    void indicators(RunState state);
    void blinkStep();
    void editSite(qint16 id);
    // Adds a site and opens the editor on it; the site takes part in checking
    // once the editor saves it, and is deleted again when left unsaved.
    void newSite();
    void openSetup();
    void openOnlineHelp();
    void openHomePage();
    // The desktop presence: the tray icon, mute, notifications.
    // How long start-up waits for a tray that is not there yet.
    static constexpr int trayWaitSeconds = 30;
    // Shows the window as the program starts. Minimized, it stays hidden in
    // the tray; while the desktop's tray is not there yet it waits for it,
    // hidden, up to trayWaitSeconds, and shows when none came.
    void showAtStart(bool minimized);
    void showWindow();
    void quit();
    // The alerts gathered in a group go out as the window ends for good:
    // waited for this long at most (on the clock).
    static constexpr int endDeadlineSeconds = 10;
    // Ending for good, the window hidden, while its last alerts go out.
    bool isEnding() const { return m_ending; }
    void updateTray();
    void muteAlerts(mute::Choice choice);
    void unmuteAlerts();
    // The grid and the tray show which sites are inside a maintenance window
    // now; looked at twice a second and after a snooze.
    void showMaintenance();
    TrayIcon *trayIcon() const;
    QLabel *footer() const { return m_footer; }

    m &store() { return *m_store; }
    CheckEngine &engine() { return *m_engine; }
    metrics::MetricsService &metrics() { return *m_metrics; }

Q_SIGNALS:
    // The window has closed for good (not to the tray): the program ends.
    void ended();

protected:
    void closeEvent(QCloseEvent *event) override;
    // Sees the application told to quit (the desktop session ending).
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildWindow(const Setup &setup);
    void connectParts();
    void connectEngine();
    void onTimer2();
    void onReportTick();
    // A failure the checks met on their own: one notice at a time, which
    // holds up nothing.
    void showFailureNotice(const QString &message);
    bool gathersAlerts() const;
    // Ends for good once the alerts gathered in the open group and those
    // under way have gone out, or at the deadline: hidden and no longer
    // checking meanwhile.
    void endAfterAlerts();
    void endNow();
    // Everything but the alerts and the store: no check, request, dialog or
    // timer goes on. Once.
    void stopMonitoring();
    void Form_Unload();

    QString m_programDirectory;
    const Clock *m_clock;
    QString m_dataDirectoryShown; // empty for the usual data directory
    std::unique_ptr<SystemOperations> m_ownSystem;
    SystemOperations *m_system;
    std::unique_ptr<m> m_store;
    CheckEngine *m_engine = nullptr;
    PageFetch *m_pageFetch = nullptr;
    AlertDispatch *m_alerts = nullptr;
    metrics::MetricsService *m_metrics = nullptr;
    Inet *m_adInet = nullptr;
    AdPanel *m_adPanel = nullptr;
    std::unique_ptr<ReportTimer> m_reportTimer;
    bool m_unloaded = false;
    bool m_monitoringStopped = false;
    bool m_quitting = false;
    bool m_ending = false;
    QDateTime m_endBy; // UTC: the end comes by then whatever the alerts do

    QTimer m_Timer2{this}; // children, so that they can be found by their names
    QTimer m_tmrReport{this};
    QTimer m_endLook{this}; // looks at the clock for m_endBy while ending

    // The parts of the window, top to bottom.
    CommandBar *m_commandBar = nullptr;
    RunLightsView *m_lights = nullptr;
    ClickableLabel *m_Image1 = nullptr;
    FilterBar *m_filterBar = nullptr;
    SiteGrid *m_siteGrid = nullptr;
    StatusLine *m_lStatus = nullptr;
    PassProgressBar *m_pb1 = nullptr;
    RunClock *m_lClock = nullptr;
    QLabel *m_footer = nullptr;
    TrayPresence *m_trayPresence = nullptr;
    WindowCommands *m_commands = nullptr;
    QPointer<QMessageBox> m_failureNotice;
};

} // namespace sentrel
