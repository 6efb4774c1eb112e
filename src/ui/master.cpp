// The main window: construction, its arrangement, start-up and shut-down.
#include "ui/master.h"

#include "alerts/alert_dispatch.h"
#include "alerts/system_operations.h"
#include "base/clock.h"
#include "cli/alert_wiring.h"
#include "engine/check_engine.h"
#include "engine/inet.h"
#include "engine/page_fetch.h"
#include "report/report_timer.h"
#include "store/store.h"
#include "store/store_error.h"
#include "ui/accept_page.h"
#include "ui/ad_panel.h"
#include "ui/button_art.h"
#include "ui/clickable_label.h"
#include "ui/elided_label.h"
#include "ui/frm_control.h"
#include "ui/message_box.h"
#include "ui/picture_button.h"
#include "ui/site.h"
#include "ui/tray_icon.h"

#include <QCloseEvent>
#include <QDir>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace sentrel {

namespace {

// The bar paints itself in its palette's Window colour, so recolouring it takes only a new
// palette.
QFrame *lightBar(QWidget *parent)
{
    auto *bar = new QFrame(parent);
    bar->setFixedSize(113, 4);
    bar->setAutoFillBackground(true);
    return bar;
}

} // namespace

// Whatever the setup leaves out gets a default: the system clock, and desktop operations owned by
// the window. The order of the body matters: the store comes first because the engine, the page
// fetch and the alerts are built on it, and the widgets come before the connections and
// fullInit(), which use them.
master::master(const Setup &setup)
    : m_programDirectory(setup.programDirectory),
      m_clock(setup.clock ? setup.clock : &Clock::system()),
      m_notificationBus(setup.notificationBus),
      m_trayAvailable(setup.trayAvailable),
      m_dataDirectoryShown(setup.dataDirectoryNamed
              ? QDir::toNativeSeparators(QDir(setup.programDirectory).absolutePath())
              : QString()),
      m_ownSystem(setup.system ? nullptr : std::make_unique<DesktopOperations>()),
      m_system(setup.system ? setup.system : m_ownSystem.get())
{
    m_store
        = std::make_unique<m>(m_programDirectory, PasswordProtector(setup.passwordKey), *m_clock);
    m_store->setMessageHandler(
        [this](const QString &text) { MessageBox::information(this, text); });
    // The checks, Load From Url and the ads share one cache of connections.
    const TransferSession transfers = newTransferSession();
    m_engine = new CheckEngine(*m_store, transfers, this);
    m_pageFetch = new PageFetch(*m_store, transfers, this);
    m_alerts = new AlertDispatch(*m_store, *m_system, this);
    m_adInet = new Inet(transfers, this);
    m_adInet->setLocalFilesAllowed(true); // the bundled ads are files
    m_reportTimer = std::make_unique<ReportTimer>(*m_store);
    sendAlertsThrough(*m_engine, *m_alerts);

    buildWindow();
    describeControls();
    setUpKeyboard();
    connectEngine();
    // Needs the banner label from buildWindow(), and must exist before fullInit(), which loads and
    // shows the first ad.
    m_adPanel = new AdPanel(*m_Image1, *m_adInet, *m_store, *m_alerts, this);

    // Form_Load
    showStatus(QStringLiteral("Loading ..."));
    fullInit();
    setUpTray();
    showFooter();
    updateTray();
    // Comes after fullInit(), whose own "Ready ..." would otherwise replace the notice.
    if (!setup.startupNotice.isEmpty())
        showStatus(QStringLiteral("Ready ... ") + setup.startupNotice);
    // Said once, when the window is up: passwords saved under a key that is gone.
    if (const QString lost = m_store->unreadablePasswordsNotice(); !lost.isEmpty())
        QTimer::singleShot(0, this, [this, lost] { MessageBox::information(this, lost); });
}

// Does nothing if the unloading has already run. It cannot be left to Qt's parent and child
// clean-up: members such as m_store are destroyed before the base class deletes the children, so
// the engine would outlive the store it refers to.
master::~master()
{
    Form_Unload();
}

// Adds the parts to one column from top to bottom, so the order of the addWidget() and addLayout()
// calls is the order on screen. The engine must exist already, but no timer is started here;
// fullInit() does that.
void master::buildWindow()
{
    setWindowTitle(MessageBox::title());
    setWindowIcon(QIcon(QPixmap::fromImage(drawAppIcon(64))));
    auto *central = new QWidget(this);
    auto *column = new QVBoxLayout(central);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(6);

    // Button row: the logo at its left, then Start, Stop, New, Setup and the help link.
    const QString images = QDir(m_programDirectory).filePath(QStringLiteral("images"));
    auto *buttons = new QHBoxLayout;
    m_imgLogoSmall = new ClickableLabel(central);
    m_imgLogoSmall->setPixmap(QPixmap::fromImage(drawAppIcon(24)));
    m_imgLogoSmall->setToolTip(QStringLiteral("Visit the makers of Sentrel on the web"));
    m_imgLogoSmall->setCursor(Qt::PointingHandCursor);
    m_imgStart = new PictureButton(startButton, images, central);
    m_imgStop = new PictureButton(stopButton, images, central);
    m_imgNew = new PictureButton(newButton, images, central);
    m_imgSetup = new PictureButton(setupButton, images, central);
    m_onlineHelp = new ClickableLabel(QStringLiteral("<u>Online Help</u>"), central);
    m_onlineHelp->setStyleSheet(QStringLiteral("background: white; padding: 1px 4px;"));
    m_onlineHelp->setCursor(Qt::PointingHandCursor);
    buttons->addWidget(m_imgLogoSmall);
    for (QWidget *button : {static_cast<QWidget *>(m_imgStart), static_cast<QWidget *>(m_imgStop),
             static_cast<QWidget *>(m_imgNew), static_cast<QWidget *>(m_imgSetup)})
        buttons->addWidget(button);
    // Takes up the free width, which pushes the help link to the right edge.
    buttons->addStretch();
    buttons->addWidget(m_onlineHelp);
    column->addLayout(buttons);

    // The three lights, each two thin bars.
    auto *lights = new QHBoxLayout;
    // With its counterpart after the loop, this keeps the lights centred at any width.
    lights->addStretch();
    for (int light = 0; light < 3; ++light) {
        m_lights[light] = new QWidget(central);
        auto *pair = new QVBoxLayout(m_lights[light]);
        pair->setContentsMargins(0, 0, 0, 0);
        pair->setSpacing(1);
        for (int element = 0; element < 2; ++element) {
            // Six bars in one flat array, two for each light: the second light (index 1) has 2 and
            // 3, the third has 4 and 5.
            m_indicators[light * 2 + element] = lightBar(m_lights[light]);
            pair->addWidget(m_indicators[light * 2 + element]);
        }
        lights->addWidget(m_lights[light]);
        lights->addSpacing(12);
    }
    lights->addStretch();
    column->addLayout(lights);

    // The advertisement banner.
    m_Image1 = new ClickableLabel(central);
    m_Image1->setFixedSize(468, 60);
    m_Image1->setCursor(Qt::PointingHandCursor);
    column->addWidget(m_Image1, 0, Qt::AlignHCenter);

    m_grid1 = new QTableWidget(central);
    // In a table the mouse events arrive at the viewport, not at the table itself, so that is
    // where the filter has to sit.
    m_grid1->viewport()->installEventFilter(this);
    addAcceptPageMenu(*m_grid1, *m_store);
    // The only entry with a stretch factor, so the grid takes the extra height when the window
    // grows.
    column->addWidget(m_grid1, 1);

    m_lStatus = new ElidedLabel(central);
    m_lStatus->setMinimumHeight(20);
    column->addWidget(m_lStatus);

    m_pb1Track = new QFrame(central);
    m_pb1Track->setFixedHeight(9);
    m_pb1Track->installEventFilter(this);
    // A child of the track without a layout, so its width can be set freely. It starts at 0 and
    // follows the engine's progressBarChanged, which gives the width in pixels.
    m_pb1 = new QFrame(m_pb1Track);
    m_pb1->setGeometry(0, 0, 0, 9);
    m_pb1->setAutoFillBackground(true);
    column->addWidget(m_pb1Track);

    m_lClock = new QLabel(central);
    m_lClock->setAlignment(Qt::AlignCenter);
    column->addWidget(m_lClock);
    m_footer = new QLabel(central);
    m_footer->setAlignment(Qt::AlignCenter);
    column->addWidget(m_footer);

    setCentralWidget(central);
    resize(640, 520);

    connect(m_imgStart, &PictureButton::clicked, this, [this] { m_engine->startChecking(); });
    connect(m_imgStop, &PictureButton::clicked, this, [this] { m_engine->stopChecking(); });
    connect(m_imgNew, &PictureButton::clicked, this, &master::newSite);
    connect(m_imgSetup, &PictureButton::clicked, this, &master::openSetup);
    connect(m_onlineHelp, &ClickableLabel::clicked, this, &master::openOnlineHelp);
    connect(m_imgLogoSmall, &ClickableLabel::clicked, this, &master::openHomePage);
    connect(&m_Timer2, &QTimer::timeout, this, &master::onTimer2);
    connect(&m_tmrReport, &QTimer::timeout, this, &master::onReportTick);
}

void master::connectEngine()
{
    connect(m_engine, &CheckEngine::statusText, this, &master::showStatus);
    connect(m_engine, &CheckEngine::brighten, this, &master::brighten);
    connect(m_engine, &CheckEngine::siteRowChanged, this, &master::refreshSiteRowSoon);
    // The end of a pass draws the pending rows at once, without waiting for the timer below.
    connect(m_engine, &CheckEngine::passFinished, this, &master::refreshPendingRows);
    m_rowRefresh.setSingleShot(true);
    // With an interval of 0 the timer fires when control is next back in the event loop. Starting
    // it again while it is pending does not add a second shot, so a burst of starts ends in one
    // refresh.
    m_rowRefresh.setInterval(0);
    connect(&m_rowRefresh, &QTimer::timeout, this, &master::refreshPendingRows);
    connect(m_engine, &CheckEngine::runStateChanged, this, &master::indicators);
    connect(m_engine, &CheckEngine::runTimeRestarted, this, &master::resetClock);
    connect(m_engine, &CheckEngine::failed, this, &master::showFailureNotice);
    connect(m_engine, &CheckEngine::progressBarChanged, this,
        [this](int width) { m_pb1->setFixedWidth(width); });
    // A failed mail is told on the status line, so it does not hold the user up with a box.
    connect(m_alerts, &AlertDispatch::mailFailed, this, &master::showStatus);
}

// Brings the window to its stopped starting state. The timers are halted first, so that no tick
// arrives while the grid is being set up, even if a message box runs the event loop in between.
// Two of them are started again below; the engine's check timer is not.
void master::fullInit()
{
    m_Timer2.stop();
    m_tmrReport.stop();
    m_engine->tmrCheckSites().stop();
    for (PictureButton *button : {m_imgStart, m_imgStop, m_imgNew, m_imgSetup})
        button->showNormalPicture();
    m_lClock->clear();
    setupGrid();
    init();
    m_store->reIdpostVars();
    resetClock();
    m_engine->indicators(RunState::stop);
    // Starts only after the clock has been reset; it ticks twice a second, the report timer once a
    // minute.
    m_Timer2.start(500);
    m_tmrReport.start(60000);
    // A copy is changed and set back, so the other colours of the palette stay as they were.
    QPalette bar = m_pb1->palette();
    bar.setColor(QPalette::Window, QColor(115, 219, 159));
    m_pb1->setPalette(bar);
    // The ads have to be loaded before the first one can be shown.
    m_adPanel->loadAdData();
    m_adPanel->showNextAd();
    showStatus(QStringLiteral("Ready ..."));
}

void master::showError(const QString &message)
{
    MessageBox::information(this, message);
}

// At most one notice stands at a time, so a run of failures does not pile up boxes.
void master::showFailureNotice(const QString &message)
{
    // While the notice is open, what follows shows on the status line.
    if (!m_failureNotice)
        m_failureNotice = MessageBox::notice(this, message);
}

void master::Form_Unload()
{
    // Runs once, in reverse order of start-up: requests cancelled, windows
    // closed, the store released last.
    if (m_unloaded)
        return;
    // Set before anything is taken down, so that a call arriving during the shut-down, or later
    // from the destructor, returns at once.
    m_unloaded = true;
    // The icon leaves the tray with the window; its menu reaches nothing more.
    m_tray->hide();
    m_tray->disconnect(this);
    // With the timers stopped, no tick can reach the engine or the store while they are being
    // taken apart.
    m_Timer2.stop();
    m_tmrReport.stop();
    m_rowRefresh.stop();
    m_engine->tmrCheckSites().stop();
    // Transfers are cancelled while their owners still exist; the deletions follow below.
    m_engine->killAllSockets();
    m_pageFetch->sInet().Cancel();
    m_adInet->Cancel();
    // The panel refers to the alerts and the store, so it has to go before both.
    delete m_adPanel;
    m_adPanel = nullptr;
    // The editor and the setup dialog may still be open, and they go before the engine and the
    // alerts do.
    if (m_siteEditor)
        delete m_siteEditor;
    if (m_setup)
        delete m_setup;
    // Deleted by hand although the window is its parent, because the parent's own clean-up comes
    // only after the store is gone. The same holds for the page fetch and the alerts.
    delete m_engine;
    m_engine = nullptr;
    delete m_pageFetch;
    m_pageFetch = nullptr;
    delete m_alerts;
    m_alerts = nullptr;
    // Last, because the engine, the page fetch and the alerts deleted above were all built on this
    // store.
    m_store.reset();
}

} // namespace sentrel
