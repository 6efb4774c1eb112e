/*
 * Keeps the tray icon, the desktop notifications, the footer and the status line in step with the
 * check engine. start() makes the icon and ties its menu and the engine's signals to the methods
 * here; end() cuts the icon and the notices off again. Check results flow into m_trayOfRow, one
 * entry per grid row, and update() turns that list, overlaid with the maintenance, offline and
 * mute state, into one TrayState. Menu commands run the other way, to the engine or the store, and
 * the user sees them come back as a status text.
 */
#include "ui/main_window/tray_presence.h"

#include "alerts/turn_notices.h"
#include "base/clock.h"
#include "engine/check_engine.h"
#include "engine/network_watch.h"
#include "engine/snooze.h"
#include "store/store.h"
#include "ui/main_window/site_grid.h"
#include "ui/main_window/status_line.h"
#include "ui/widgets/action_guard.h"

#include <QDBusConnection>
#include <QLabel>
#include <QWidget>

#include <utility>

namespace sentrel {

// The notices are built from m_desktop, not from the parameter, which has been moved from by then;
// this relies on m_desktop being declared before m_notices.
TrayPresence::TrayPresence(m &store, CheckEngine &engine, const Clock &clock, Desktop desktop,
    const SiteGrid &grid, StatusLine &status, QLabel &footer, QWidget &window)
    : QObject(&window),
      m_store(store),
      m_engine(engine),
      m_clock(clock),
      m_desktop(std::move(desktop)),
      m_grid(grid),
      m_status(status),
      m_footer(footer),
      m_window(window),
      m_notices(new TurnNotices(
          store, clock, m_desktop.notificationBus, TurnNotices::Buttons::Offered, this))
{
    connect(m_notices, &TurnNotices::showRequested, this, &TrayPresence::showWindow);
    connect(m_notices, &TurnNotices::delivered, this, &TrayPresence::desktopNotified);
    connect(m_notices, &TurnNotices::undelivered, this,
        [this](const QString &summary, const QString &body) {
            // The notices exist from construction but the icon only from start(), so a notice may
            // fail before there is a tray to show it in.
            if (m_tray && !m_ended)
                m_tray->showMessage(summary, body);
        });
    connect(m_notices, &TurnNotices::differenceRequested, this, &TrayPresence::differenceRequested);
    connect(m_notices, &TurnNotices::snoozeRequested, this,
        [this](const QList<qint16> &idSites) { snooze(idSites, mute::Choice::OneHour); });
}

// Call once, before end() or keepsHiddenAtStart(), which use m_tray without a null check. A second
// call would make a second icon and connect the engine's signals twice.
void TrayPresence::start(int waitSeconds)
{
    m_tray = new TrayIcon(this, m_desktop.trayAvailable);
    connect(m_tray, &TrayIcon::showRequested, this, &TrayPresence::showWindow);
    connect(m_tray, &TrayIcon::startRequested, this, [this] { m_engine.startChecking(); });
    connect(m_tray, &TrayIcon::stopRequested, this, [this] { m_engine.stopChecking(); });
    connect(m_tray, &TrayIcon::muteRequested, this, &TrayPresence::mute);
    connect(m_tray, &TrayIcon::unmuteRequested, this, &TrayPresence::unmute);
    connect(m_tray, &TrayIcon::snoozeRequested, this,
        [this](mute::Choice until) { snooze(troubledSites(), until); });
    connect(m_tray, &TrayIcon::resumeRequested, this, [this] { resume(std::nullopt); });
    connect(m_tray, &TrayIcon::quitRequested, this, &TrayPresence::quitRequested);
    connect(&m_engine, &CheckEngine::passFinished, this, &TrayPresence::update);
    connect(&m_engine, &CheckEngine::runStateChanged, this, [this] { update(); });
    connect(&m_engine, &CheckEngine::siteTurned, this, [this](const SiteAlert &alert) {
        if (!m_ended)
            m_notices->notifyTurn(alert);
    });
    // The state the result left the site in, whether or not a window covers it.
    connect(&m_engine, &CheckEngine::siteRowChanged, this,
        [this](const Site &recorded) { noteSite(recorded.id, conditionOf(recorded)); });
    connect(&m_engine, &CheckEngine::offlineChanged, this,
        [this](bool offline) { noteOffline(offline); });
    // A tray host started after Sentrel (at login) brings its tray a little later.
    connect(m_tray, &TrayIcon::trayAppeared, this, [this] {
        // closesToTray() depends on the icon being shown, so the footer's wording changes once a
        // tray has come.
        showFooter();
        update();
    });
    connect(m_tray, &TrayIcon::noTrayCame, this, [this] {
        // The exchange clears the flag as it reads it: the window is shown only if
        // keepsHiddenAtStart() held it back, and only once.
        if (std::exchange(m_showIfNoTray, false))
            m_window.show();
    });
    // Comes after the connections above, so the outcome of the wait finds its handlers in place.
    if (!m_tray->showIfPossible())
        m_tray->waitForTray(m_clock, waitSeconds);
}

void TrayPresence::end()
{
    m_tray->hide();
    m_tray->disconnect(this);
    m_notices->stop();
    m_notices->disconnect(this);
    // The engine's signals stay connected after this; the flag is what makes update(),
    // showMuteState(), snooze(), resume() and the turn notices do nothing.
    m_ended = true;
}

bool TrayPresence::keepsHiddenAtStart()
{
    if (!m_tray->isShown() && !m_tray->isWaitingForTray())
        return false;
    // Hidden in a tray, the window needs no fallback; hidden while still waiting, it must come up
    // if noTrayCame arrives.
    m_showIfNoTray = !m_tray->isShown();
    return true;
}

void TrayPresence::showWindow()
{
    m_window.showNormal();
    m_window.raise();
    m_window.activateWindow();
}

// Only rebuilds the list; the icon changes at the next update(). An inactive site keeps an empty
// entry, so that an index here is still the grid's row: with the second of three sites inactive,
// the third stays at index 2.
void TrayPresence::keepSites(const QList<Site> &sites)
{
    // In the grid's order: the rows are the sites, one for one.
    m_trayOfRow.clear();
    m_trayOfRow.reserve(sites.size());
    for (const Site &record : sites)
        m_trayOfRow.append(record.active
                ? std::optional<TraySite>({record.url, conditionOf(record), record.id})
                : std::nullopt);
}

void TrayPresence::noteSite(qint16 idSite, SiteCondition condition)
{
    // A site made inactive since the pass began is no longer counted.
    const int row = m_grid.rowOf(idSite);
    // The row comes from the grid while the list dates from the last keepSites(), so the row is
    // checked against the list's size as well.
    if (row >= 0 && row < m_trayOfRow.size() && m_trayOfRow[row])
        m_trayOfRow[row]->condition = condition;
}

void TrayPresence::update()
{
    if (!m_tray || m_ended)
        return;
    QList<TraySite> active;
    active.reserve(m_trayOfRow.size());
    for (const std::optional<TraySite> &traySite : std::as_const(m_trayOfRow)) {
        if (!traySite)
            continue;
        active.append(*traySite);
        // Maintenance is laid over the copy only. The list keeps the last result, so a site
        // leaving its window shows its real condition again without a new check. A down site that
        // is covered counts as Maintenance here.
        if (m_covered.contains(traySite->id))
            active.last().condition = SiteCondition::Maintenance;
    }
    TrayState state = summarizeSites(m_engine.isRunning(), active, m_offlineText);
    state.muteText = m_muteText;
    state.dataDirectory = m_desktop.dataDirectoryShown;
    m_tray->setState(state);
    m_tray->setMonitoring(m_engine.isRunning());
}

void TrayPresence::mute(mute::Choice choice)
{
    // The engine holds the end of the mute; the text shown is derived from it in showMuteState().
    m_engine.setMutedUntil(mute::endOf(choice, m_clock.nowUtc()));
    showMuteState();
}

void TrayPresence::unmute()
{
    m_engine.setMutedUntil(QDateTime());
    showMuteState();
}

void TrayPresence::showMuteState()
{
    if (m_ended)
        return;
    const QString text = mute::describe(m_engine.mutedUntil(), m_clock.nowUtc());
    // Makes repeated calls cheap and quiet: the status line, footer and tray are touched only when
    // the text differs, for example when a mute has run out and the text turns empty.
    if (text == m_muteText)
        return;
    m_muteText = text;
    if (!text.isEmpty())
        m_status.showStatus(text);
    else
        m_status.showStatus(QStringLiteral("Alerts are no longer muted"));
    m_footer.setText(text.isEmpty() ? m_footerText : text);
    update();
}

void TrayPresence::noteOffline(bool offline)
{
    // Set before update(), which reads it for the tray's look.
    m_offlineText = offline ? NetworkWatch::offlineText : QString();
    update();
    if (offline && !m_ended)
        m_notices->notifyNote(NetworkWatch::offlineText, m_engine.offlineReason());
}

QList<qint16> TrayPresence::troubledSites() const
{
    QList<qint16> ids;
    for (const std::optional<TraySite> &traySite : m_trayOfRow) {
        // The list holds conditions without maintenance, so covered sites are left out here;
        // otherwise a snooze would be applied again to sites already under maintenance.
        if (traySite && !m_covered.contains(traySite->id)
            && (countsAsDown(traySite->condition) || traySite->condition == SiteCondition::Failing))
            ids.append(traySite->id);
    }
    return ids;
}

void TrayPresence::snooze(const QList<qint16> &idSites, mute::Choice until)
{
    if (idSites.isEmpty() || m_ended)
        return;
    bool done = false;
    guardAction(&m_window, [&] {
        snooze::snoozeSites(
            m_store, idSites, until, m_clock.nowUtc(), m_engine.maintenance().timeZone());
        // Reached only when snoozeSites() has returned, so a snooze that failed is not announced
        // as done.
        done = true;
    });
    if (!done)
        return;
    const QTimeZone &zone = m_engine.maintenance().timeZone();
    const QString untilWhen = mute::untilText(mute::endOf(until, m_clock.nowUtc(), zone), m_clock.nowUtc(), zone);
    m_status.showStatus(QStringLiteral("Alerts of %1 snoozed: under maintenance %2")
                            .arg(idSites.size() == 1 ? QStringLiteral("1 site")
                                                     : QStringLiteral("%1 sites").arg(idSites.size()),
                                untilWhen.isEmpty() ? QStringLiteral("until you resume them") : untilWhen));
    Q_EMIT maintenanceChanged();
}

void TrayPresence::resume(const std::optional<QList<qint16>> &idSites)
{
    if (m_ended)
        return;
    int ended = 0;
    guardAction(&m_window, [&] { ended = snooze::resumeSites(m_store, idSites, m_clock.nowUtc()); });
    m_status.showStatus(ended > 0 ? QStringLiteral("Alerts resumed")
                                  : QStringLiteral("No snoozed alerts to resume"));
    Q_EMIT maintenanceChanged();
}

void TrayPresence::showMaintenance(const MaintenanceSchedule::Covered &covered)
{
    if (covered == m_covered)
        return;
    m_covered = covered;
    update();
}

void TrayPresence::showFooter()
{
    // Kept even while a mute text occupies the footer, because showMuteState() puts it back when
    // the mute ends.
    m_footerText = closesToTray()
        ? QStringLiteral("Sentrel goes on watching your sites from the tray when this window is "
                         "closed.")
        : QStringLiteral("Sentrel watches your sites while this window is open.");
    if (m_muteText.isEmpty())
        m_footer.setText(m_footerText);
}

bool TrayPresence::closesToTray() const
{
    if (m_ended || !m_tray || !m_tray->isShown())
        return false;
    try {
        // Read from the store at each call, so a changed setting counts at the next one. If the
        // read fails the answer is false, and the window is not sent to the tray.
        return m_store.settings().closeToTray;
    } catch (const std::exception &) {
        return false;
    }
}

} // namespace sentrel
