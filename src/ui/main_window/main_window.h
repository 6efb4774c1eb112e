#pragma once

#include "engine/alert_policy.h"
#include "engine/mute.h"
#include "engine/run_state.h"
#include "store/password_protector.h"
#include "store/site_record.h"
#include "ui/main_window/run_lights.h"
#include "ui/main_window/tray_icon.h"

#include <QDateTime>
#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class QDBusConnection;
class QFrame;
class QKeyEvent;
class QKeySequence;
class QLabel;
class QMessageBox;
class QTableWidget;

namespace sentrel {

namespace timestamp {
class GeneralTextFormatter;
}

class AdPanel;
class AlertDispatch;
class CheckEngine;
class ClickableLabel;
class Clock;
class DesktopNotifier;
class Inet;
class PageFetch;
class PictureButton;
class ReportTimer;
class SystemOperations;
class TrayIcon;
class frmControl;
class m;
class site;

// The main window: the site grid, the status line, the run-time clock, the
// run-state lights, the picture buttons and links. It owns the store, the
// check engine with its transfer controls, the alerts and every timer;
// closing it ends the program.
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
    void refreshSiteRowSoon(const Site &site);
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
    void updateTray();
    void muteAlerts(mute::Choice choice);
    void unmuteAlerts();
    TrayIcon *trayIcon() const { return m_tray; }
    QLabel *footer() const { return m_footer; }

    m &store() { return *m_store; }
    CheckEngine &engine() { return *m_engine; }

    // An inactive site's row; an active one's shows its state (base/site_state.h).
    static constexpr quint32 rowGrey = 160 | 160 << 8 | 160 << 16;

Q_SIGNALS:
    // The window has closed for good (not to the tray): the program ends.
    void ended();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildWindow();
    void openEditor(qint16 id, bool newSite);
    void describeControls();
    void setUpKeyboard();
    void addShortcut(const QKeySequence &keys, const std::function<void()> &command);
    void describeLights(RunState state);
    bool gridKeyPressed(const QKeyEvent &key);
    void deleteSiteAsked(int row);
    void connectEngine();
    void paintLights();
    void refreshRow(const Site &site, timestamp::GeneralTextFormatter &dates,
        const std::optional<int> &warnDays);
    void setRowColour(int row, int column, quint32 colour);
    quint32 rowColour(int row, int column) const;
    void onTimer2();
    void onReportTick();
    void showError(const QString &message);
    // A failure the checks met on their own: one notice at a time, which
    // holds up nothing.
    void showFailureNotice(const QString &message);
    void Form_Unload();
    void setUpTray();
    // The tray counts the active sites from the grid's refill and the results
    // since, not from a read of every site.
    void keepTraySites(const QList<Site> &sites);
    void noteTraySite(qint16 idSite, SiteCondition condition);
    void showMuteState();
    // The footer says whether Sentrel watches on with the window closed.
    void showFooter();
    void notifyTurn(const SiteAlert &alert);
    bool closeToTray();

    QString m_programDirectory;
    const Clock *m_clock;
    const QDBusConnection *m_notificationBus;
    std::function<bool()> m_trayAvailable;
    QString m_dataDirectoryShown; // empty for the usual data directory
    std::unique_ptr<SystemOperations> m_ownSystem;
    SystemOperations *m_system;
    std::unique_ptr<m> m_store;
    CheckEngine *m_engine = nullptr;
    PageFetch *m_pageFetch = nullptr;
    AlertDispatch *m_alerts = nullptr;
    Inet *m_adInet = nullptr;
    AdPanel *m_adPanel = nullptr;
    std::unique_ptr<ReportTimer> m_reportTimer;
    bool m_unloaded = false;

    QDateTime m_startTime;
    RunLights m_runLights;
    QHash<qint16, int> m_rowOfSite;
    QTimer m_Timer2{this}; // children, so that they can be found by their names
    QTimer m_tmrReport{this};
    QHash<qint16, Site> m_rowsToRefresh;
    // The grid was refilled while a pass ran: the pass's sites may hold counts
    // from before an edit, so its rows are read from the store.
    bool m_refilledInPass = false;
    QTimer m_rowRefresh;

    PictureButton *m_imgStart = nullptr;
    PictureButton *m_imgStop = nullptr;
    PictureButton *m_imgNew = nullptr;
    PictureButton *m_imgSetup = nullptr;
    ClickableLabel *m_imgLogoSmall = nullptr;
    ClickableLabel *m_onlineHelp = nullptr;
    std::array<QFrame *, 6> m_indicators{};
    std::array<QWidget *, 3> m_lights{}; // indicator1 to indicator3, each holding two bars
    ClickableLabel *m_Image1 = nullptr;
    QTableWidget *m_grid1 = nullptr;
    QLabel *m_lStatus = nullptr;
    QFrame *m_pb1Track = nullptr;
    QFrame *m_pb1 = nullptr;
    QLabel *m_lClock = nullptr;
    QLabel *m_footer = nullptr;
    QString m_footerText;
    bool m_showIfNoTray = false; // started minimized, waiting for a tray
    TrayIcon *m_tray = nullptr;
    QList<std::optional<TraySite>> m_trayOfRow; // by grid row; none for an inactive site
    DesktopNotifier *m_notifier = nullptr;
    QString m_muteText; // as shown: "Alerts muted until ...", empty when not muted
    bool m_quitting = false;
    QPointer<site> m_siteEditor;
    QPointer<frmControl> m_setup;
    QPointer<QMessageBox> m_failureNotice;
};

} // namespace sentrel
