// The main window's desktop presence: the tray icon with the sites' state and
// its menu, muting the alerts, desktop notifications when a site goes down or
// is up again, and closing to the tray.
#include "ui/master.h"

#include "alerts/desktop_notifier.h"
#include "base/clock.h"
#include "engine/check_engine.h"
#include "store/store.h"
#include "ui/tray_icon.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDBusConnection>
#include <QLabel>

#include <utility>

namespace sentrel {

// Wires the icon's requests to the engine and this window, and the engine's signals to the icon.
// The connections come before the icon is first shown, so that a tray found at once or later finds
// its handlers in place. With no tray yet, the icon waits up to trayWaitSeconds for one.
void master::setUpTray()
{
    m_tray = new TrayIcon(this, m_trayAvailable);
    connect(m_tray, &TrayIcon::showRequested, this, &master::showWindow);
    connect(m_tray, &TrayIcon::startRequested, this, [this] { m_engine->startChecking(); });
    connect(m_tray, &TrayIcon::stopRequested, this, [this] { m_engine->stopChecking(); });
    connect(m_tray, &TrayIcon::muteRequested, this, &master::muteAlerts);
    connect(m_tray, &TrayIcon::unmuteRequested, this, &master::unmuteAlerts);
    connect(m_tray, &TrayIcon::quitRequested, this, &master::quit);
    connect(m_engine, &CheckEngine::passFinished, this, &master::updateTray);
    connect(m_engine, &CheckEngine::runStateChanged, this, [this] { updateTray(); });
    connect(m_engine, &CheckEngine::siteTurned, this, &master::notifyTurn);
    connect(m_engine, &CheckEngine::siteChecked, this,
        [this](qint16 idSite, const QString &, SiteCondition condition, const QString &) {
            noteTraySite(idSite, condition);
        });
    // A tray host started after Sentrel (at login) brings its tray a little later.
    connect(m_tray, &TrayIcon::trayAppeared, this, [this] {
        // closeToTray() is false until the icon is shown, so the footer's promise has to be worked
        // out again here.
        showFooter();
        updateTray();
    });
    connect(m_tray, &TrayIcon::noTrayCame, this, [this] {
        if (std::exchange(m_showIfNoTray, false))
            show();
    });
    if (!m_tray->showIfPossible())
        m_tray->waitForTray(*m_clock, trayWaitSeconds);
}

// Needs setUpTray() first when minimized is true, as m_tray is read without a check. While a tray
// is still awaited the window stays hidden and m_showIfNoTray is set, so that noTrayCame can show
// it; otherwise the program would run with neither window nor icon.
void master::showAtStart(bool minimized)
{
    if (minimized && (m_tray->isShown() || m_tray->isWaitingForTray())) {
        m_showIfNoTray = !m_tray->isShown();
        return;
    }
    show();
}

void master::showWindow()
{
    showNormal();
    raise();
    activateWindow();
}

// The flag must be set before close(): closeEvent() asks closeToTray(), which would otherwise hide
// the window instead of ending.
void master::quit()
{
    m_quitting = true;
    close();
}

// An inactive site keeps an empty entry, so that an index here is also a grid row. With A active,
// B inactive and C active the list is A, none, C, and row 2 still finds C.
void master::keepTraySites(const QList<Site> &sites)
{
    // In the grid's order: the rows are the sites, one for one.
    m_trayOfRow.clear();
    m_trayOfRow.reserve(sites.size());
    for (const Site &site : sites)
        m_trayOfRow.append(
            site.active ? std::optional<TraySite>({site.url, conditionOf(site)}) : std::nullopt);
}

// Only records the condition; the icon changes at the next updateTray(), such as when the pass
// finishes. An id with no row gives -1 and is ignored.
void master::noteTraySite(qint16 idSite, SiteCondition condition)
{
    // A site made inactive since the pass began is no longer counted.
    const int row = m_rowOfSite.value(idSite, -1);
    if (row >= 0 && row < m_trayOfRow.size() && m_trayOfRow[row])
        m_trayOfRow[row]->condition = condition;
}

void master::updateTray()
{
    if (!m_tray || !m_store || !m_engine)
        return;
    QList<TraySite> active;
    active.reserve(m_trayOfRow.size());
    for (const std::optional<TraySite> &site : std::as_const(m_trayOfRow)) {
        if (site)
            active.append(*site);
    }
    TrayState state = summarizeSites(m_engine->isRunning(), active);
    state.muteText = m_muteText;
    state.dataDirectory = m_dataDirectoryShown;
    m_tray->setState(state);
    m_tray->setMonitoring(m_engine->isRunning());
}

void master::muteAlerts(mute::Choice choice)
{
    m_engine->setMutedUntil(mute::endOf(choice, m_clock->nowUtc()));
    showMuteState();
}

void master::unmuteAlerts()
{
    // A null time stands for no muting.
    m_engine->setMutedUntil(QDateTime());
    showMuteState();
}

// Acts only when the text differs from the one last shown, so an unmuted start announces nothing.
// When muting ends the text turns empty, and the footer gets m_footerText back.
void master::showMuteState()
{
    if (!m_engine)
        return;
    const QString text = mute::describe(m_engine->mutedUntil(), m_clock->nowUtc());
    if (text == m_muteText)
        return;
    m_muteText = text;
    if (!text.isEmpty())
        showStatus(text);
    else
        showStatus(QStringLiteral("Alerts are no longer muted"));
    m_footer->setText(text.isEmpty() ? m_footerText : text);
    updateTray();
}

// The setting is read at each alert, so a change counts from the next one. If the store can't be
// read, the notification is dropped.
void master::notifyTurn(const SiteAlert &alert)
{
    try {
        if (!m_store || !m_store->settings().desktopNotify)
            return;
    } catch (const std::exception &) {
        return;
    }
    if (!m_notifier) {
        // The session bus is asked for only now: a program that never notifies
        // never connects to it.
        m_notifier = new DesktopNotifier(
            m_notificationBus ? *m_notificationBus : QDBusConnection::sessionBus(), this);
        connect(m_notifier, &DesktopNotifier::clicked, this, &master::showWindow);
        connect(m_notifier, &DesktopNotifier::undelivered, this,
            [this](const QString &summary, const QString &body) {
                if (m_tray)
                    m_tray->showMessage(summary, body);
            });
    }
    if (alert.kind == AlertKind::Recovered) {
        const QString downFor = downForText(alert);
        m_notifier->notify(QStringLiteral("Recovered: ") + alert.url,
            downFor.isEmpty() ? QStringLiteral("The site is up again.")
                              : QStringLiteral("The site is up again after being down for ")
                    + downFor + QLatin1Char('.'));
    } else {
        m_notifier->notify(QStringLiteral("Down: ") + alert.url, alert.reason);
    }
}

// m_footerText is renewed even while the mute text covers it, since showMuteState() puts it back
// later.
void master::showFooter()
{
    m_footerText = closeToTray()
        ? QStringLiteral("Sentrel goes on watching your sites from the tray when this window is "
                         "closed.")
        : QStringLiteral("Sentrel watches your sites while this window is open.");
    if (m_muteText.isEmpty())
        m_footer->setText(m_footerText);
}

// True only while an icon is shown to bring the window back from. A setting that can't be read
// counts as off, so closing then ends the window.
bool master::closeToTray()
{
    if (m_quitting || !m_tray || !m_tray->isShown() || !m_store)
        return false;
    try {
        return m_store->settings().closeToTray;
    } catch (const std::exception &) {
        return false;
    }
}

void master::closeEvent(QCloseEvent *event)
{
    if (closeToTray()) {
        hide();
        // An accepted close event would let Qt go on with closing; ignored, it leaves the window
        // merely hidden and monitoring untouched.
        event->ignore();
        return;
    }
    Form_Unload();
    event->accept();
    Q_EMIT ended();
}

} // namespace sentrel
