// The main window: construction, its parts put together, start-up and shut-down.
#include "ui/main_window/main_window.h"

#include "alerts/alert_dispatch.h"
#include "alerts/alert_wiring.h"
#include "alerts/system_operations.h"
#include "base/clock.h"
#include "engine/check_engine.h"
#include "engine/inet.h"
#include "engine/page_fetch.h"
#include "engine/system_reachability.h"
#include "metrics/metrics_service.h"
#include "report/report_timer.h"
#include "store/store.h"
#include "ui/main_window/ad_panel.h"
#include "ui/main_window/button_art.h"
#include "ui/main_window/command_bar.h"
#include "ui/main_window/filter_bar.h"
#include "ui/main_window/pass_progress_bar.h"
#include "ui/main_window/run_clock.h"
#include "ui/main_window/run_lights_view.h"
#include "ui/main_window/site_grid.h"
#include "ui/main_window/state_colour.h"
#include "ui/main_window/status_line.h"
#include "ui/main_window/tray_presence.h"
#include "ui/main_window/window_commands.h"
#include "ui/widgets/action_guard.h"
#include "ui/widgets/clickable_label.h"
#include "ui/widgets/control_names.h"
#include "ui/widgets/message_box.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QTableView>
#include <QVBoxLayout>

namespace sentrel {

master::master(const Setup &setup)
    : m_programDirectory(setup.programDirectory),
      m_clock(setup.clock ? setup.clock : &Clock::system()),
      m_dataDirectoryShown(setup.dataDirectoryNamed
              ? QDir::toNativeSeparators(QDir(setup.programDirectory).absolutePath())
              : QString()),
      m_ownSystem(setup.system ? nullptr : std::make_unique<DesktopOperations>()),
      m_system(setup.system ? setup.system : m_ownSystem.get())
{
    // The store comes first because the engine, the page fetch, the alerts, the report timer and
    // the metrics are each built on a reference to it.
    m_store
        = std::make_unique<m>(m_programDirectory, PasswordProtector(setup.passwordKey), *m_clock);
    m_store->setMessageHandler(
        [this](const QString &text) { MessageBox::information(this, text); });
    // The checks, Load From Url and the ads share one cache of connections.
    const TransferSession transfers = newTransferSession();
    m_engine = new CheckEngine(*m_store, transfers, this);
    // This machine's own outage is told from a site's: the system's network
    // and its sleep are followed.
    m_engine->setReachability(
        setup.reachability ? setup.reachability : new SystemReachability(this));
    m_engine->watchSleep(setup.sleepBus ? *setup.sleepBus : QDBusConnection::systemBus());
    m_pageFetch = new PageFetch(*m_store, transfers, this);
    m_alerts = new AlertDispatch(*m_store, *m_system, this);
    m_adInet = new Inet(transfers, this);
    m_adInet->setLocalFilesAllowed(true); // the bundled ads are files
    m_reportTimer = std::make_unique<ReportTimer>(*m_store);
    sendAlertsThrough(*m_engine, *m_alerts);
    m_metrics = new metrics::MetricsService(*m_store, *m_engine, m_alerts, this);

    // The order matters: buildWindow hands the engine, the alerts and the page fetch to the parts
    // it makes, and the two connect steps need those parts. The ad panel needs the banner label
    // from buildWindow, and must exist before fullInit asks it to load.
    buildWindow(setup);
    connectParts();
    connectEngine();
    m_adPanel = new AdPanel(*m_Image1, *m_adInet, *m_store, *m_alerts, this);

    // Form_Load
    showStatus(QStringLiteral("Loading ..."));
    fullInit();
    m_trayPresence->start(trayWaitSeconds);
    m_trayPresence->showFooter();
    updateTray();
    m_metrics->applySettings();
    // Shown after fullInit, whose own "Ready ..." would otherwise replace the notice.
    if (!setup.startupNotice.isEmpty())
        showStatus(QStringLiteral("Ready ... ") + setup.startupNotice);
    // Said once, when the window is up: passwords saved under a key that is gone.
    if (const QString lost = m_store->unreadablePasswordsNotice(); !lost.isEmpty())
        QTimer::singleShot(0, this, [this, lost] { MessageBox::information(this, lost); });

    // Only set up here; endAfterAlerts starts it. Four times a second it compares the clock with
    // m_endBy, so that alerts which do not finish cannot hold the program open past the deadline.
    m_endLook.setInterval(250);
    connect(&m_endLook, &QTimer::timeout, this, [this] {
        if (m_clock->nowUtc() >= m_endBy)
            endNow();
    });
    // Installed on the application itself, since that is the object to which Qt sends the Quit
    // event that eventFilter looks for.
    QCoreApplication::instance()->installEventFilter(this);
}

// Covers a window destroyed without having been closed; after a normal end the call returns at
// once. Doing it in the destructor's body releases the engine and the alerts while the store still
// exists, before Qt deletes the remaining children.
master::~master()
{
    Form_Unload();
}

// Parts that are given the column add their own row to its end, so the order of the calls is the
// order on the screen, from the command bar at the top to the footer.
void master::buildWindow(const Setup &setup)
{
    setWindowTitle(MessageBox::title());
    setWindowIcon(QIcon(QPixmap::fromImage(drawAppIcon(64))));
    auto *central = new QWidget(this);
    auto *column = new QVBoxLayout(central);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(6);

    m_commandBar = new CommandBar(
        QDir(m_programDirectory).filePath(QStringLiteral("images")), *this, *central, *column);
    m_lights = new RunLightsView(*central, *column);

    // The advertisement banner.
    m_Image1 = new ClickableLabel(central);
    // The size of Sentrel's own banners, adBannerWidth by adBannerHeight.
    m_Image1->setFixedSize(468, 60);
    m_Image1->setCursor(Qt::PointingHandCursor);
    describeControls(
        {{m_Image1, "Advertisement", "Opens the advertised page in the web browser."}});
    column->addWidget(m_Image1, 0, Qt::AlignHCenter);

    // The grid is made before the filter bar, which needs its table to pass the focus to, but goes
    // into the column after it. The function it gets tests m_engine because the grid outlives the
    // engine.
    m_siteGrid = new SiteGrid(
        *m_store, [this] { return m_engine && m_engine->isChecking(); }, *central);
    m_filterBar = new FilterBar(*central, *column, m_siteGrid->table());
    // The only row with a stretch factor: when the window grows, the grid gets the extra height.
    column->addWidget(&m_siteGrid->table(), 1);
    m_lStatus = new StatusLine(central);
    column->addWidget(m_lStatus);
    m_pb1 = new PassProgressBar(central);
    column->addWidget(m_pb1);
    m_lClock = new RunClock(*m_clock, central);
    column->addWidget(m_lClock);
    m_footer = new QLabel(central);
    m_footer->setAlignment(Qt::AlignCenter);
    auto *footerRow = new QHBoxLayout;
    footerRow->addWidget(m_footer, 1);
    footerRow->addWidget(&m_siteGrid->shownLabel());
    column->addLayout(footerRow);

    setCentralWidget(central);
    resize(640, 520);
    m_siteGrid->table().setFocus(); // the window opens on its main content

    // These two come last because they take references to parts made above or in the constructor.
    m_trayPresence = new TrayPresence(*m_store, *m_engine, *m_clock,
        {setup.notificationBus, setup.trayAvailable, m_dataDirectoryShown}, *m_siteGrid, *m_lStatus,
        *m_footer, *this);
    m_commands = new WindowCommands(
        *m_store, *m_alerts, *m_pageFetch, *m_engine, *m_clock, m_programDirectory, *this);
    nameControls({{this, "master"}, {m_Image1, "Image1"}, {&m_Timer2, "Timer2"},
        {&m_tmrReport, "tmrReport"}});
}

void master::connectParts()
{
    // Neither handler tests m_engine: stopMonitoring silences the command bar before it deletes
    // the engine.
    connect(m_commandBar, &CommandBar::startRequested, this, [this] { m_engine->startChecking(); });
    connect(m_commandBar, &CommandBar::stopRequested, this, [this] { m_engine->stopChecking(); });
    connect(m_commandBar, &CommandBar::newSiteRequested, this, &master::newSite);
    connect(m_commandBar, &CommandBar::setupRequested, this, &master::openSetup);
    connect(m_commandBar, &CommandBar::helpRequested, this, &master::openOnlineHelp);
    connect(m_commandBar, &CommandBar::reportRequested, m_commands, &WindowCommands::openReport);
    connect(m_commandBar, &CommandBar::homePageRequested, this, &master::openHomePage);
    connect(m_commandBar, &CommandBar::quitRequested, this, &master::quit);
    connect(m_siteGrid, &SiteGrid::editRequested, this, &master::editSite);
    connect(m_siteGrid, &SiteGrid::actionRequested, m_commands, &WindowCommands::runSiteAction);
    connect(m_filterBar, &FilterBar::filterChanged, m_siteGrid, &SiteGrid::setFilterText);
    connect(m_filterBar, &FilterBar::importRequested, m_commands, &WindowCommands::importSites);
    connect(m_filterBar, &FilterBar::exportRequested, m_commands, &WindowCommands::exportSites);
    connect(m_commands, &WindowCommands::statusText, this, &master::showStatus);
    connect(m_commands, &WindowCommands::sitesChanged, this,
        [this] { guardAction(this, [this] { init(); }); });
    connect(m_trayPresence, &TrayPresence::quitRequested, this, &master::quit);
    connect(m_siteGrid, &SiteGrid::snoozeRequested, m_trayPresence, &TrayPresence::snooze);
    connect(m_siteGrid, &SiteGrid::resumeRequested, m_trayPresence,
        [this](const QList<qint16> &idSites) { m_trayPresence->resume(idSites); });
    connect(m_trayPresence, &TrayPresence::maintenanceChanged, this, &master::showMaintenance);
    connect(m_trayPresence, &TrayPresence::differenceRequested, this, [this](qint16 idSite) {
        // The window may be hidden in the tray when this is asked for, so it is brought up before
        // the difference is shown.
        showWindow();
        m_commands->showDifference(idSite);
    });
    // Whether the desktop took the notification is known only to the tray part, so the outcome is
    // handed back to the alerts as the delivery result of that channel.
    connect(m_trayPresence, &TrayPresence::desktopNotified, this,
        [this](bool taken) { m_alerts->reportDelivery(AlertChannel::Desktop, taken); });
    // Leaving the editor refills the grid and brings this window back.
    connect(m_commands, &WindowCommands::editorLeft, this, [this](QWidget *editor) {
        guardAction(editor, [this] { init(); });
        show();
        activateWindow();
    });
    connect(m_commands, &WindowCommands::siteDeleted, this,
        [this] { guardAction(this, [this] { init(); }); });
    // Setup closed: Close to tray may have changed what the footer says, the
    // metrics' address where they are served.
    connect(m_commands, &WindowCommands::setupHidden, this, [this] {
        guardAction(this, [this] { m_trayPresence->showFooter(); });
        m_metrics->applySettings();
    });
    connect(m_metrics, &metrics::MetricsService::problem, this, &master::showStatus);
    connect(&m_Timer2, &QTimer::timeout, this, &master::onTimer2);
    connect(&m_tmrReport, &QTimer::timeout, this, &master::onReportTick);
}

// Qt drops these connections when either end is deleted, so stopMonitoring can delete the engine
// without undoing them one by one.
void master::connectEngine()
{
    connect(m_engine, &CheckEngine::statusText, this, &master::showStatus);
    connect(m_engine, &CheckEngine::brighten, this, &master::brighten);
    connect(m_engine, &CheckEngine::siteRowChanged, this, &master::refreshSiteRowSoon);
    connect(m_engine, &CheckEngine::passFinished, this, &master::refreshPendingRows);
    connect(m_engine, &CheckEngine::runStateChanged, this, &master::indicators);
    connect(m_engine, &CheckEngine::runTimeRestarted, this, &master::resetClock);
    connect(m_engine, &CheckEngine::failed, this, &master::showFailureNotice);
    connect(m_engine, &CheckEngine::progressBarChanged, m_pb1, &PassProgressBar::setBarWidth);
    // The bar of a pass spans the width of its track under the grid.
    connect(m_pb1, &PassProgressBar::trackResized, this, [this](int width) {
        // The bar is a widget and outlives the engine, so a resize can still arrive once the
        // engine is gone.
        if (m_engine)
            m_engine->setProgressTrackWidth(width);
    });
    connect(m_alerts, &AlertDispatch::mailFailed, this, &master::showStatus);
}

// Brings the window to its starting state. The timers stop first, so that none of them fires on a
// half-prepared window, and start again only when the grid is filled and the clock reset. The grid
// is set up before init puts the sites in.
void master::fullInit()
{
    m_Timer2.stop();
    m_tmrReport.stop();
    m_engine->tmrCheckSites().stop();
    m_commandBar->showNormalPictures();
    m_lClock->clear();
    setupGrid();
    init();
    m_store->reIdpostVars();
    resetClock();
    m_engine->indicators(RunState::stop);
    // Half a second, so the lights blink and the run time is looked at twice a second; the report
    // timer below ticks once a minute.
    m_Timer2.start(500);
    m_tmrReport.start(60000);
    m_pb1->setBarColour(colourOf(SiteCondition::Up));
    // Both requests can be made in a row: while the list is still downloading, the ad panel keeps
    // the second one waiting and shows the first ad when the list has come.
    m_adPanel->loadAdData();
    m_adPanel->showNextAd();
    showStatus(QStringLiteral("Ready ..."));
}

// Reads the sites anew after a change, such as an edit, a deletion or an import. They are read
// once and the same list goes to the grid and the tray, so the two cannot show different states of
// the store.
void master::init()
{
    // Two windows on different data say which is which.
    setWindowTitle(QStringLiteral("Sentrel - http monitor")
        + (m_dataDirectoryShown.isEmpty() ? QString()
                                          : QStringLiteral(" - ") + m_dataDirectoryShown));
    const QList<Site> sites = m_store->sites();
    m_siteGrid->refill(sites);
    m_trayPresence->keepSites(sites);
    // Called here so that the refilled grid is told of the maintenance windows at once and not
    // only at the next tick of Timer2.
    showMaintenance();
}

void master::setupGrid()
{
    m_siteGrid->setUp();
}

void master::fillGrid(const QList<Site> &sites)
{
    m_siteGrid->fill(sites);
}

void master::colorAllRows(const QList<Site> &sites)
{
    m_siteGrid->colourAll(sites);
}

void master::refreshSiteRow(qint16 id)
{
    m_siteGrid->refreshSite(id);
}

void master::refreshSiteRowSoon(const Site &recorded)
{
    m_siteGrid->refreshSoon(recorded);
}

void master::refreshPendingRows()
{
    m_siteGrid->refreshPending();
}

void master::brighten(qint16 idSite, bool bAction)
{
    m_siteGrid->brighten(idSite, bAction);
}

bool master::showStatus(const QString &strStatus)
{
    return m_lStatus->showStatus(strStatus);
}

void master::resetClock()
{
    m_lClock->restart();
    updateRunTime();
}

// Does nothing while monitoring is stopped, so the clock is not updated then, and nothing once the
// engine has been deleted.
void master::updateRunTime()
{
    if (m_engine && m_engine->isRunning())
        m_lClock->showRunTime();
}

void master::indicators(RunState state)
{
    m_lights->show(state);
}

void master::blinkStep()
{
    m_lights->blinkStep();
}

void master::editSite(qint16 id)
{
    m_commands->editSite(id);
}

void master::newSite()
{
    m_commands->newSite();
}

void master::openSetup()
{
    m_commands->openSetup();
}

void master::openOnlineHelp()
{
    m_commands->openOnlineHelp();
}

void master::openHomePage()
{
    m_commands->openHomePage();
}

// A minimized start leaves the window hidden only if the tray part agrees; otherwise it is shown
// after all, so that the user is not left without a way to reach it.
void master::showAtStart(bool minimized)
{
    if (minimized && m_trayPresence->keepsHiddenAtStart())
        return;
    show();
}

void master::showWindow()
{
    m_trayPresence->showWindow();
}

// The flag must be set before close(), because closeEvent reads it to tell a real end from a close
// that only hides the window in the tray.
void master::quit()
{
    m_quitting = true;
    close();
}

void master::updateTray()
{
    m_trayPresence->update();
}

// Works out once which sites are covered now and gives the same answer to the grid and the tray.
// If that fails, both keep what they showed before.
void master::showMaintenance()
{
    if (!m_engine)
        return;
    MaintenanceSchedule::Covered covered;
    try {
        covered = m_engine->maintenance().coveredAt(m_clock->nowUtc());
    } catch (const std::exception &) {
        return; // the windows cannot be read now: the next look tries again
    }
    m_siteGrid->showMaintenance(covered);
    m_trayPresence->showMaintenance(covered);
}

void master::muteAlerts(mute::Choice choice)
{
    m_trayPresence->mute(choice);
}

void master::unmuteAlerts()
{
    m_trayPresence->unmute();
}

TrayIcon *master::trayIcon() const
{
    return m_trayPresence->icon();
}

void master::onTimer2()
{
    if (!m_engine)
        return;
    blinkStep();
    updateRunTime();
    m_trayPresence->showMuteState(); // a mute ends by itself
    showMaintenance(); // so do maintenance windows
}

// The tick is passed on while monitoring is stopped too; the report timer is told which it is.
void master::onReportTick()
{
    if (m_engine)
        m_reportTimer->tick(
            m_engine->isRunning(), [this](const QString &text) { showStatus(text); });
}

void master::showFailureNotice(const QString &message)
{
    // While the notice is open, what follows shows on the status line.
    if (!m_failureNotice)
        m_failureNotice = MessageBox::notice(this, message);
}

// A close can end in four ways, tested in this order: an end already under way is accepted; a
// plain close may only hide the window in the tray; gathered alerts put off the unloading until
// they are sent; otherwise everything is released at once and ended is emitted. Quitting skips the
// tray but still waits for alerts.
void master::closeEvent(QCloseEvent *event)
{
    if (m_ending) {
        event->accept(); // hidden already, its last alerts going out
        return;
    }
    if (!m_quitting && m_trayPresence->closesToTray()) {
        hide();
        event->ignore();
        return;
    }
    event->accept();
    if (gathersAlerts()) {
        endAfterAlerts();
        return;
    }
    Form_Unload();
    Q_EMIT ended();
}

// Installed on the application, it holds back Quit only while alerts are still to go out. The test
// of m_unloaded is needed because m_ending stays true after the end; without it, the Quit that
// finally closes the program would be swallowed as well.
bool master::eventFilter(QObject *watched, QEvent *event)
{
    // Told to quit, in the tray or not, the program would end with the window
    // and lose the alerts gathered: it ends once they have gone out instead.
    if (event->type() == QEvent::Quit && watched == QCoreApplication::instance() && !m_unloaded
        && (m_ending || gathersAlerts())) {
        // A second Quit during the wait must not start the end again, which would move the
        // deadline further off.
        if (!m_ending)
            endAfterAlerts();
        return true; // the window's end quits the application
    }
    return QMainWindow::eventFilter(watched, event);
}

// The alerts are deleted and set to null in Form_Unload, so after that the answer is no.
bool master::gathersAlerts() const
{
    return m_alerts && m_alerts->isGathering();
}

// Ends in two stages: monitoring stops now, while the alerts and the store stay until the last
// messages are out. m_ending is set first, so that a close or Quit arriving meanwhile finds the
// end under way. Then whichever comes first, idle alerts or the deadline, calls endNow.
void master::endAfterAlerts()
{
    m_ending = true;
    hide();
    stopMonitoring();
    m_endBy = m_clock->nowUtc().addSecs(endDeadlineSeconds);
    m_endLook.start();
    m_alerts->sendGroupNow();
    m_alerts->whenIdle([this] { endNow(); });
}

// Reached from the deadline timer and from the alerts turning idle; the first call does the work
// and the other finds m_unloaded set.
void master::endNow()
{
    if (m_unloaded)
        return;
    m_endLook.stop();
    Form_Unload();
    Q_EMIT ended();
}

void master::Form_Unload()
{
    // Runs once, in reverse order of start-up: requests cancelled, windows
    // closed, the alerts and then the store released last.
    if (m_unloaded)
        return;
    m_unloaded = true;
    stopMonitoring();
    m_endLook.stop();
    // Deleted by hand, because as a child of the window it would go only after the store it refers
    // to.
    delete m_alerts;
    m_alerts = nullptr;
    // The grid is a widget and lives on after this, so it has to let go of the store before the
    // store is destroyed.
    m_siteGrid->releaseStore();
    m_store.reset();
}

// May be called twice, by endAfterAlerts and later by Form_Unload. The flag matters: a second pass
// would use m_engine, which is null by then. The alerts and the store are left alone, since the
// last messages may still need them.
void master::stopMonitoring()
{
    if (m_monitoringStopped)
        return;
    m_monitoringStopped = true;
    m_trayPresence->end();
    m_commandBar->stop();
    m_Timer2.stop();
    m_tmrReport.stop();
    m_engine->tmrCheckSites().stop();
    m_engine->killAllSockets();
    m_pageFetch->sInet().Cancel();
    // Cancelled before the ad panel is deleted, because the callbacks of its downloads point back
    // to the panel.
    m_adInet->Cancel();
    delete m_adPanel;
    m_adPanel = nullptr;
    // The dialogs close while the engine and the page fetch still exist; WindowCommands holds
    // references to both.
    m_commands->closeDialogs();
    delete m_metrics; // it reads the engine
    m_metrics = nullptr;
    delete m_engine;
    // The null pointer is what onTimer2, onReportTick, showMaintenance and the grid's own check
    // test for, so a late call to them does nothing.
    m_engine = nullptr;
    delete m_pageFetch;
    m_pageFetch = nullptr;
}

} // namespace sentrel
