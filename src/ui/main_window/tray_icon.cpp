/*
 * Turns the states of the active sites into one tray icon: its colour, its tooltip and the entries
 * its menu offers. A summary picks a single look by precedence and keeps the lists of sites, and
 * setState then paints that look and words the lists. The menu acts on nothing itself: its choices
 * and the clicks on the icon go out as signals. Where no tray exists yet, a timer looks for one
 * until a deadline and reports by signal which way it ended. Whether monitoring runs is told
 * twice, by the look in the state and by setMonitoring for Start and Stop.
 */
#include "ui/main_window/tray_icon.h"

#include "base/clock.h"
#include "base/short_list.h"
#include "base/site_state.h"
#include "ui/main_window/button_art.h"
#include "ui/main_window/state_colour.h"

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QSystemTrayIcon>

namespace sentrel {

// Sorts the sites into lists first and chooses the look afterwards, so the order of activeSites
// affects only the order of the names within a list.
TrayState summarizeSites(
    bool monitoring, const QList<TraySite> &activeSites, const QString &offlineText)
{
    TrayState state;
    for (const TraySite &site : activeSites) {
        switch (site.condition) {
        case SiteCondition::Down:
            state.downSites << site.url;
            break;
        case SiteCondition::Failing:
            state.failingSites << site.url;
            break;
        case SiteCondition::Recovering:
            state.recoveringSites << site.url;
            break;
        case SiteCondition::Slow:
            state.slowSites << site.url;
            break;
        case SiteCondition::Maintenance:
            state.maintenanceSites << site.url;
            break;
        case SiteCondition::NotChecked:
            ++state.notCheckedSites;
            break;
        // A condition without a list of its own, such as Up, adds nothing to the summary.
        default:
            break;
        }
    }
    // While monitoring is stopped the offline text is dropped, so the state does not carry it
    // beside the Stopped look.
    if (monitoring)
        state.offlineText = offlineText;
    // The first test that holds wins, so the order is the precedence. With one site down and two
    // slow the look is SomeDown, and the slow ones still appear in the tooltip. An empty list
    // while monitoring and online comes out as AllUp.
    if (!monitoring)
        state.look = TrayState::Look::Stopped;
    else if (!state.offlineText.isEmpty())
        state.look = TrayState::Look::Offline;
    else if (!state.downSites.isEmpty())
        state.look = TrayState::Look::SomeDown;
    else if (!state.failingSites.isEmpty() || !state.recoveringSites.isEmpty()
        || !state.slowSites.isEmpty())
        state.look = TrayState::Look::SomeFailing;
    else if (state.notCheckedSites > 0)
        state.look = TrayState::Look::SomeNotChecked;
    else if (!state.maintenanceSites.isEmpty())
        state.look = TrayState::Look::SomeUnderMaintenance;
    else
        state.look = TrayState::Look::AllUp;
    return state;
}

// An empty trayAvailable falls back to the desktop's own answer. The menu has no parent, since a
// QMenu takes only a widget as one and this is a plain QObject; the destructor deletes it.
TrayIcon::TrayIcon(QObject *parent, std::function<bool()> trayAvailable)
    : QObject(parent),
      m_trayAvailable(trayAvailable ? std::move(trayAvailable) : &TrayIcon::desktopHasTray),
      m_menu(new QMenu),
      m_icon(new QSystemTrayIcon(this))
{
    m_trayWait.setObjectName(QStringLiteral("tmrTrayWait"));
    connect(&m_trayWait, &QTimer::timeout, this, &TrayIcon::lookForTray);
    addAction(*m_menu, QStringLiteral("Show Sentrel"), "trayShow");
    // The action just added is the last one, so this line must directly follow the addAction
    // above.
    connect(m_menu->actions().constLast(), &QAction::triggered, this, &TrayIcon::showRequested);
    m_menu->addSeparator();
    m_start = addAction(*m_menu, QStringLiteral("Start"), "trayStart");
    connect(m_start, &QAction::triggered, this, &TrayIcon::startRequested);
    m_stop = addAction(*m_menu, QStringLiteral("Stop"), "trayStop");
    connect(m_stop, &QAction::triggered, this, &TrayIcon::stopRequested);
    m_menu->addSeparator();
    QMenu *muteMenu = m_menu->addMenu(QStringLiteral("Mute alerts"));
    muteMenu->menuAction()->setObjectName(QStringLiteral("trayMute"));
    struct Choice
    {
        const char *text;
        const char *name;
        mute::Choice choice;
    };
    // Each choice of a submenu asks for itself by the signal.
    const auto addChoices = [this](QMenu &menu, std::initializer_list<Choice> choices,
                                void (TrayIcon::*signal)(mute::Choice)) {
        // The list lives only for this call, so the lambda copies the choice and the pointer to
        // the signal.
        for (const Choice &choice : choices) {
            QAction *action = addAction(menu, QString::fromLatin1(choice.text), choice.name);
            connect(action, &QAction::triggered, this,
                [this, signal, c = choice.choice] { Q_EMIT(this->*signal)(c); });
        }
    };
    addChoices(*muteMenu,
        {{"for 1 hour", "trayMuteHour", mute::Choice::OneHour},
            {"until tomorrow 08:00", "trayMuteMorning", mute::Choice::UntilTomorrowMorning},
            {"until I unmute", "trayMuteForever", mute::Choice::UntilUnmuted}},
        &TrayIcon::muteRequested);
    m_unmute = addAction(*m_menu, QStringLiteral("Unmute alerts"), "trayUnmute");
    connect(m_unmute, &QAction::triggered, this, &TrayIcon::unmuteRequested);
    // A snooze puts the sites that are down or failing under maintenance.
    m_snoozeMenu = m_menu->addMenu(QStringLiteral("Snooze alerts"));
    m_snoozeMenu->menuAction()->setObjectName(QStringLiteral("traySnooze"));
    m_snoozeMenu->menuAction()->setToolTip(
        QStringLiteral("Puts the sites that are down or failing under maintenance"));
    addChoices(*m_snoozeMenu,
        {{"for 1 hour", "traySnoozeHour", mute::Choice::OneHour},
            {"until tomorrow 08:00", "traySnoozeMorning", mute::Choice::UntilTomorrowMorning},
            {"until I resume", "traySnoozeForever", mute::Choice::UntilUnmuted}},
        &TrayIcon::snoozeRequested);
    connect(addAction(*m_menu, QStringLiteral("Resume alerts"), "trayResume"), &QAction::triggered,
        this, &TrayIcon::resumeRequested);
    m_menu->addSeparator();
    connect(addAction(*m_menu, QStringLiteral("Quit"), "trayQuit"), &QAction::triggered, this,
        &TrayIcon::quitRequested);
    m_icon->setContextMenu(m_menu);

    connect(
        m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason why) {
            // Other reasons are left alone, among them Context, for which the tray opens the menu.
            if (why == QSystemTrayIcon::Trigger || why == QSystemTrayIcon::DoubleClick)
                Q_EMIT showRequested();
        });
    connect(m_icon, &QSystemTrayIcon::messageClicked, this, &TrayIcon::showRequested);
    // Gives the icon a picture and a tooltip, and the menu its first enabled entries, before
    // anyone can show it.
    setMonitoring(false);
    setState(TrayState{});
}

// Deleting the icon by hand also takes it off this object's list of children, so QObject does not
// delete it a second time.
TrayIcon::~TrayIcon()
{
    // The icon goes before its context menu, which it does not own.
    delete m_icon;
    delete m_menu;
}

QAction *TrayIcon::addAction(QMenu &menu, const QString &text, const char *name)
{
    QAction *action = menu.addAction(text);
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

bool TrayIcon::desktopHasTray()
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

// The member hides the namespace's functions of the same name, hence the sentrel:: qualifier on
// the calls below.
QColor TrayIcon::colourOf(TrayState::Look look)
{
    switch (look) {
    case TrayState::Look::AllUp:
        return sentrel::colourOf(SiteCondition::Up);
    case TrayState::Look::SomeFailing:
        return sentrel::colourOf(SiteCondition::Failing);
    case TrayState::Look::SomeDown:
        // SomeDown has a colour of its own here and does not follow the one the Down state has in
        // the grid.
        return QColor(224, 64, 64);
    case TrayState::Look::SomeNotChecked:
        return sentrel::colourOf(SiteCondition::NotChecked);
    case TrayState::Look::Offline:
        return sentrel::colourOf(SiteCondition::Unknown);
    case TrayState::Look::SomeUnderMaintenance:
        return sentrel::colourOf(SiteCondition::Maintenance);
    case TrayState::Look::Stopped:
        // Stopped leaves the switch for the grey below, the same grey the grid gives an inactive
        // site.
        break;
    }
    return QColor(160, 160, 160);
}

QString TrayIcon::toolTipOf(const TrayState &state)
{
    QStringList lines;
    const auto sites = [](qsizetype n) {
        return n == 1 ? QStringLiteral("1 site") : QString::number(n) + QStringLiteral(" sites");
    };
    // The first line names the program, and adds a summary only for a look that has no list to
    // explain it. The other looks are told by the lines that follow.
    if (state.look == TrayState::Look::Stopped)
        lines << QStringLiteral("Sentrel: monitoring stopped");
    else if (state.look == TrayState::Look::AllUp)
        lines << QStringLiteral("Sentrel: all sites up");
    else if (state.look == TrayState::Look::Offline)
        lines << QStringLiteral("Sentrel: ") + state.offlineText;
    else
        lines << QStringLiteral("Sentrel");
    if (!state.dataDirectory.isEmpty())
        lines << QStringLiteral("Data in ") + state.dataDirectory;
    // An empty list adds no line. One covered site gives "1 site under maintenance:" and its
    // address on the next line; two give "2 sites under maintenance:".
    const auto named = [&](const QStringList &urls, const char *said) {
        if (urls.isEmpty())
            return;
        lines << sites(urls.size()) + QLatin1Char(' ') + QLatin1String(said) + QLatin1Char(':');
        lines << shortList(urls);
    };
    named(state.downSites, siteStateOf(SiteCondition::Down).said);
    named(state.failingSites, siteStateOf(SiteCondition::Failing).said);
    named(state.recoveringSites, siteStateOf(SiteCondition::Recovering).said);
    named(state.slowSites, siteStateOf(SiteCondition::Slow).said);
    named(state.maintenanceSites, "under maintenance");
    // These sites are only counted in the state, so there is a number to tell but no names.
    if (state.notCheckedSites > 0)
        lines << sites(state.notCheckedSites) + QLatin1Char(' ')
                + QLatin1String(siteStateOf(SiteCondition::NotChecked).said);
    if (!state.muteText.isEmpty())
        lines << state.muteText;
    return lines.join(QLatin1Char('\n'));
}

// Answers whether the icon is visible now, so an icon shown earlier still gives true when no tray
// is found this time.
bool TrayIcon::showIfPossible()
{
    if (m_trayAvailable())
        m_icon->show();
    return isShown();
}

bool TrayIcon::isShown() const
{
    return m_icon->isVisible();
}

// The first look comes after trayLookMs, not at once. The clock is kept by pointer and must
// outlive the wait. A second call sets a new deadline and starts the timer again.
void TrayIcon::waitForTray(const Clock &clock, int seconds)
{
    m_clock = &clock;
    m_waitUntil = clock.nowUtc().addSecs(seconds);
    m_trayWait.start(trayLookMs);
}

void TrayIcon::lookForTray()
{
    // Without a running wait there is nothing to decide, and m_clock may not have been set yet.
    if (!m_trayWait.isActive())
        return;
    // The tray is tried before the deadline, so one that is there at the last look still counts.
    // The deadline is checked only at a tick: with a wait of 0 seconds there is still one look.
    if (m_trayAvailable()) {
        m_trayWait.stop();
        m_icon->show();
        Q_EMIT trayAppeared();
    } else if (m_clock->nowUtc() >= m_waitUntil) {
        // Stopped before the signal goes out, so that a slot may begin a new wait without having
        // it stopped here.
        m_trayWait.stop();
        Q_EMIT noTrayCame();
    }
}

void TrayIcon::hide()
{
    // Ends the wait as well; otherwise a later tick could show the icon again.
    m_trayWait.stop();
    m_icon->hide();
}

void TrayIcon::setState(const TrayState &state)
{
    // The picture depends on the look alone, so it is drawn again only when that changes, or the
    // first time, when m_state holds nothing shown yet. This must be worked out before m_state is
    // overwritten.
    const bool recolour = !m_stateShown || state.look != m_state.look;
    m_state = state;
    m_stateShown = true;
    if (recolour)
        m_icon->setIcon(QIcon(QPixmap::fromImage(drawAppIcon(64, colourOf(state.look)))));
    m_icon->setToolTip(toolTipOf(state));
    // Unmute shows only while there is a mute text, the same text that ends the tooltip.
    m_unmute->setVisible(!state.muteText.isEmpty());
    // A snooze concerns the down and failing sites, so slow or recovering ones alone leave the
    // submenu disabled.
    m_snoozeMenu->setEnabled(!state.downSites.isEmpty() || !state.failingSites.isEmpty());
}

// Exactly one of Start and Stop is enabled at a time. The icon and tooltip are not touched; they
// change by setState.
void TrayIcon::setMonitoring(bool monitoring)
{
    m_start->setEnabled(!monitoring);
    m_stop->setEnabled(monitoring);
}

void TrayIcon::showMessage(const QString &title, const QString &body)
{
    // With the icon hidden the message is dropped, not kept for later. It carries the current
    // icon, and so the colour of the state shown.
    if (isShown())
        m_icon->showMessage(title, body, m_icon->icon());
}

} // namespace sentrel
