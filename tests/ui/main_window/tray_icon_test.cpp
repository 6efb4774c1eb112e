// The tray icon: its colour and tool tip for the sites' state, and its menu;
// the main window's tray, mute and failing colour.
#include "ui/main_window/tray_icon.h"

#include "engine/check_engine.h"
#include "metrics/metrics_service.h"
#include "store/store.h"
#include "support/private_bus.h"
#include "support/refused_port.h"
#include "ui/main_window/main_window_fixture.h"

#include <QDBusConnection>
#include <QLabel>

#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string_view>

using namespace Qt::Literals::StringLiterals;

namespace sentrel::test {
namespace {

using Look = TrayState::Look;

QAction *action(TrayIcon &tray, const QString &name)
{
    return tray.menu().findChild<QAction *>(name, Qt::FindChildrenRecursively);
}

TEST(TrayIcon, TheLookFollowsTheWorstSite)
{
    const TraySite up{u"http://a/"_s, SiteCondition::Up};
    const TraySite failing{u"http://b/"_s, SiteCondition::Failing};
    const TraySite down{u"http://c/"_s, SiteCondition::Down};
    const TraySite unchecked{u"http://e/"_s, SiteCondition::NotChecked};
    const struct
    {
        bool monitoring;
        QList<TraySite> sites;
        Look look;
    } table[] = {{true, {}, Look::AllUp}, {true, {up, up}, Look::AllUp},
        {true, {up, failing}, Look::SomeFailing}, {true, {failing, down, up}, Look::SomeDown},
        {true, {up, unchecked}, Look::SomeNotChecked},
        {true, {unchecked, failing}, Look::SomeFailing}, {true, {down, unchecked}, Look::SomeDown},
        {false, {down}, Look::Stopped}, {false, {}, Look::Stopped}};
    for (const auto &row : table)
        EXPECT_EQ(summarizeSites(row.monitoring, row.sites).look, row.look)
            << row.monitoring << " " << row.sites.size();

    const TrayState state
        = summarizeSites(true, {down, failing, up, {u"http://d/"_s, SiteCondition::Down}});
    EXPECT_EQ(state.downSites, (QStringList{u"http://c/"_s, u"http://d/"_s}));
    EXPECT_EQ(state.failingSites, QStringList{u"http://b/"_s});
    EXPECT_EQ(summarizeSites(true, {unchecked, up, unchecked}).notCheckedSites, 2);
}

TEST(TrayIcon, TheToolTipNamesTheDownAndTheFailingSites)
{
    EXPECT_EQ(TrayIcon::toolTipOf(summarizeSites(true, {{u"http://a/"_s, SiteCondition::Up}})),
        u"Sentrel: all sites up"_s);
    EXPECT_EQ(TrayIcon::toolTipOf(summarizeSites(false, {})), u"Sentrel: monitoring stopped"_s);
    TrayState state = summarizeSites(true,
        {{u"http://shop/"_s, SiteCondition::Down}, {u"http://blog/"_s, SiteCondition::Failing},
            {u"http://wiki/"_s, SiteCondition::Down}});
    state.muteText = u"Alerts muted until you unmute"_s;
    EXPECT_EQ(TrayIcon::toolTipOf(state),
        u"Sentrel\n2 sites down:\nhttp://shop/\nhttp://wiki/\n1 site failing:\nhttp://blog/\n"
        "Alerts muted until you unmute"_s);

    // Ten of each are named, the rest counted.
    for (const SiteCondition condition : {SiteCondition::Down, SiteCondition::Failing}) {
        const QString said = condition == SiteCondition::Down ? u"down"_s : u"failing"_s;
        SCOPED_TRACE(said.toStdString());
        QList<TraySite> many;
        for (int n = 1; n <= 12; ++n)
            many << TraySite{u"http://site%1/"_s.arg(n), condition};
        const QString tip = TrayIcon::toolTipOf(summarizeSites(true, many));
        EXPECT_TRUE(tip.contains(u"12 sites "_s + said + u':')) << tip.toStdString();
        EXPECT_TRUE(tip.contains(u"http://site10/"_s));
        EXPECT_FALSE(tip.contains(u"http://site11/"_s));
        EXPECT_TRUE(tip.endsWith(u"and 2 more"_s)) << tip.toStdString();
    }
}

// A site under maintenance neither raises the down colour nor counts as up:
// the icon is the maintenance blue while no other site is worse, and the
// tooltip does not say that every site is up.
TEST(TrayIcon, ASiteUnderMaintenanceHasItsOwnLook)
{
    const TraySite up{u"http://a/"_s, SiteCondition::Up};
    const TraySite failing{u"http://b/"_s, SiteCondition::Failing};
    const TraySite down{u"http://c/"_s, SiteCondition::Down};
    const TraySite maintenance{u"http://m/"_s, SiteCondition::Maintenance};
    const TraySite unchecked{u"http://e/"_s, SiteCondition::NotChecked};
    const QColor blue(128, 160, 224);
    const struct
    {
        QList<TraySite> sites;
        QColor colour;
        QString firstLine;
    } table[] = {{{up, maintenance}, blue, u"Sentrel"_s}, {{maintenance}, blue, u"Sentrel"_s},
        {{maintenance, down}, TrayIcon::colourOf(Look::SomeDown), u"Sentrel"_s},
        {{failing, maintenance}, TrayIcon::colourOf(Look::SomeFailing), u"Sentrel"_s},
        {{maintenance, unchecked}, TrayIcon::colourOf(Look::SomeNotChecked), u"Sentrel"_s},
        {{up}, TrayIcon::colourOf(Look::AllUp), u"Sentrel: all sites up"_s}};
    TrayIcon tray;
    for (const auto &row : table) {
        const TrayState state = summarizeSites(true, row.sites);
        tray.setState(state);
        EXPECT_EQ(tray.colour(), row.colour)
            << row.sites.constFirst().url.toStdString() << " of " << row.sites.size();
        EXPECT_EQ(TrayIcon::toolTipOf(state).section(u'\n', 0, 0), row.firstLine)
            << TrayIcon::toolTipOf(state).toStdString();
    }
    EXPECT_EQ(TrayIcon::toolTipOf(summarizeSites(true, {up, maintenance})),
        u"Sentrel\n1 site under maintenance:\nhttp://m/"_s);
}

TEST(TrayIcon, ShowsTheStateAndOffersTheCommands)
{
    TrayIcon tray;
    EXPECT_FALSE(tray.showIfPossible()) << "the offscreen desktop has no tray";
    EXPECT_EQ(tray.colour(), QColor(160, 160, 160));
    TrayState down = summarizeSites(true, {{u"http://shop/"_s, SiteCondition::Down}});
    tray.setState(down);
    EXPECT_EQ(tray.colour(), TrayIcon::colourOf(Look::SomeDown));
    EXPECT_EQ(tray.icon().toolTip(), TrayIcon::toolTipOf(down));
    EXPECT_FALSE(tray.icon().icon().isNull());
    EXPECT_NE(TrayIcon::colourOf(Look::AllUp), TrayIcon::colourOf(Look::SomeFailing));
    EXPECT_NE(TrayIcon::colourOf(Look::SomeFailing), TrayIcon::colourOf(Look::SomeDown));

    QStringList texts;
    for (QAction *a : tray.menu().actions())
        if (!a->isSeparator())
            texts << a->text();
    EXPECT_EQ(texts,
        (QStringList{u"Show Sentrel"_s, u"Start"_s, u"Stop"_s, u"Mute alerts"_s, u"Unmute alerts"_s,
            u"Snooze alerts"_s, u"Resume alerts"_s, u"Quit"_s}));
    EXPECT_FALSE(action(tray, u"trayUnmute"_s)->isVisible()) << "nothing to unmute";
    down.muteText = u"Alerts muted until you unmute"_s;
    tray.setState(down);
    EXPECT_TRUE(action(tray, u"trayUnmute"_s)->isVisible());

    tray.setMonitoring(false);
    EXPECT_TRUE(action(tray, u"trayStart"_s)->isEnabled());
    EXPECT_FALSE(action(tray, u"trayStop"_s)->isEnabled());
    tray.setMonitoring(true);
    EXPECT_FALSE(action(tray, u"trayStart"_s)->isEnabled());
    EXPECT_TRUE(action(tray, u"trayStop"_s)->isEnabled());

    QSignalSpy shown(&tray, &TrayIcon::showRequested);
    QSignalSpy started(&tray, &TrayIcon::startRequested);
    QSignalSpy stopped(&tray, &TrayIcon::stopRequested);
    QSignalSpy muted(&tray, &TrayIcon::muteRequested);
    QSignalSpy unmuted(&tray, &TrayIcon::unmuteRequested);
    QSignalSpy quit(&tray, &TrayIcon::quitRequested);
    action(tray, u"trayShow"_s)->trigger();
    action(tray, u"trayStart"_s)->setEnabled(true);
    action(tray, u"trayStart"_s)->trigger();
    action(tray, u"trayStop"_s)->trigger();
    action(tray, u"trayMuteHour"_s)->trigger();
    action(tray, u"trayMuteMorning"_s)->trigger();
    action(tray, u"trayMuteForever"_s)->trigger();
    action(tray, u"trayUnmute"_s)->trigger();
    action(tray, u"trayQuit"_s)->trigger();
    Q_EMIT tray.icon().activated(QSystemTrayIcon::Trigger);
    Q_EMIT tray.icon().messageClicked();
    EXPECT_EQ(shown.size(), 3) << "the menu entry, a click on the icon, a click on its message";
    EXPECT_EQ(started.size(), 1);
    EXPECT_EQ(stopped.size(), 1);
    ASSERT_EQ(muted.size(), 3);
    EXPECT_EQ(muted[0][0].value<mute::Choice>(), mute::Choice::OneHour);
    EXPECT_EQ(muted[1][0].value<mute::Choice>(), mute::Choice::UntilTomorrowMorning);
    EXPECT_EQ(muted[2][0].value<mute::Choice>(), mute::Choice::UntilUnmuted);
    EXPECT_EQ(unmuted.size(), 1);
    EXPECT_EQ(quit.size(), 1);
}

// A site failing, too few times in a row to be down, shows amber; the tray
// names the down site.
TEST_F(MasterTest, FailingSitesAreAmberAndTheTrayNamesTheDownSites)
{
    const qint16 up = addSite(u"http://up.example/"_s);
    const qint16 failing = addSite(u"http://failing.example/"_s);
    const qint16 down = addSite(u"http://down.example/"_s);
    database().connection().run(
        u"update sites set status = 1 where idSite in (?, ?)"_s, {up, failing});
    database().connection().run(
        u"update sites set failedChecks = 2, downAfter = 3 where idSite = ?"_s, {failing});
    database().connection().run(
        u"update sites set status = 0, failedChecks = 1 where idSite = ?"_s, {down});
    open();

    EXPECT_EQ(cellColour(rowOf(up), 1), green);
    EXPECT_EQ(cellColour(rowOf(failing), 1), QColor(240, 176, 48));
    EXPECT_EQ(cellColour(rowOf(down), 1), red);
    EXPECT_EQ(cellData(rowOf(failing), 1, Qt::AccessibleTextRole).toString(),
        u"http://failing.example/, failing"_s);
    TrayIcon &tray = *window->trayIcon();
    EXPECT_FALSE(tray.isShown()) << "no tray on this desktop: the window works as before";
    EXPECT_EQ(tray.colour(), TrayIcon::colourOf(Look::Stopped));
    EXPECT_EQ(tray.icon().toolTip(),
        u"Sentrel: monitoring stopped\n1 site down:\nhttp://down.example/\n1 site failing:\n"
        "http://failing.example/"_s);
}

// Muting from the tray: the alerts stop, the footer and the tray say until
// when, and the mute ends by itself on the store's clock.
TEST_F(MasterTest, AMuteFromTheTraySaysUntilWhenAndEndsByItself)
{
    open();
    TrayIcon &tray = *window->trayIcon();
    action(tray, u"trayMuteHour"_s)->trigger();
    EXPECT_TRUE(window->engine().isMuted());
    EXPECT_EQ(window->engine().mutedUntil(), clock.nowUtc().addSecs(3600));
    const QString text = mute::describe(clock.nowUtc().addSecs(3600), clock.nowUtc());
    EXPECT_TRUE(text.startsWith(u"Alerts muted until "_s));
    EXPECT_EQ(window->footer()->text(), text);
    EXPECT_EQ(status(), text);
    EXPECT_TRUE(tray.icon().toolTip().endsWith(text)) << tray.icon().toolTip().toStdString();
    EXPECT_TRUE(action(tray, u"trayUnmute"_s)->isVisible());

    clock.advanceSeconds(3600);
    ASSERT_TRUE(waitUntil([&] { return !window->footer()->text().startsWith(u"Alerts muted"_s); }));
    EXPECT_FALSE(window->engine().isMuted());
    EXPECT_EQ(status(), u"Alerts are no longer muted"_s);
    EXPECT_FALSE(tray.icon().toolTip().contains(u"muted"_s));

    action(tray, u"trayMuteForever"_s)->trigger();
    EXPECT_EQ(window->footer()->text(), u"Alerts muted until you unmute"_s);
    action(tray, u"trayUnmute"_s)->trigger();
    EXPECT_FALSE(window->engine().isMuted());
    EXPECT_FALSE(window->footer()->text().contains(u"muted"_s));
}

// The window, with desktop notifications on, on a site that goes down and
// notifications over bus.
class NotifyingMasterTest : public MasterTest
{
protected:
    // prepare, when given, changes the site and the settings first.
    void openNotifying(
        const QDBusConnection &bus, const std::function<void(qint16 idSite)> &prepare = {})
    {
        const qint16 id = addSite(refused.url(u"/"_s));
        if (prepare)
            prepare(id);
        Settings settings = database().settings();
        settings.desktopNotify = true;
        database().saveSettings(settings);
        seedStore.reset();
        master::Setup withBus = setup();
        withBus.notificationBus = &bus;
        window = std::make_unique<master>(withBus);
    }

    // The desktop notifications the window's metrics count, sent and failed;
    // none when the metrics have no such channel.
    std::optional<std::pair<quint64, quint64>> desktopAlerts()
    {
        const auto &names = metrics::alertChannelNames;
        const auto named = std::find_if(names.begin(), names.end(),
            [](const char *name) { return std::string_view(name) == "desktop"; });
        if (named == names.end())
            return std::nullopt;
        const metrics::AlertCounts counts
            = window->metrics()
                  .collector()
                  .snapshot(window->store())
                  ->alerts.at(static_cast<size_t>(named - names.begin()));
        return std::pair{counts.sent, counts.failed};
    }

    const RefusedPort refused;
};

// With desktop notifications on, a site that goes down is announced over the
// notification service, naming the site and the reason, and counted as a
// desktop alert sent; a click shows the window.
TEST_F(NotifyingMasterTest, ASiteGoingDownIsADesktopNotification)
{
    PrivateBus bus;
    ASSERT_TRUE(bus.isRunning()) << bus.error().toStdString();
    FakeNotificationService service(bus.connect(u"service"_s));
    ASSERT_TRUE(service.isRegistered());
    const QDBusConnection connection = bus.connect(u"sentrel"_s);
    openNotifying(connection);
    const QString url = refused.url(u"/"_s);

    window->engine().startChecking();
    ASSERT_TRUE(waitUntil([&] { return !service.calls().isEmpty(); }));
    const NotifyCall call = service.calls().constFirst();
    EXPECT_EQ(call.summary, u"Down: "_s + url);
    EXPECT_FALSE(call.body.isEmpty());
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(waitUntil([&] {
        return desktopAlerts() == std::pair<quint64, quint64>{1, 0};
    })) << (desktopAlerts() ? "counted otherwise" : "no desktop channel");
    window->engine().stopChecking();
    ASSERT_TRUE(waitUntil([&] { return !window->engine().isChecking(); }));
    service.click(1);
    ASSERT_TRUE(waitUntil([&] { return window->isVisible(); }));
}

// A notification that no service on the bus takes is a desktop alert failed.
TEST_F(NotifyingMasterTest, ANotificationNoServiceTakesIsCountedAsFailed)
{
    PrivateBus bus;
    ASSERT_TRUE(bus.isRunning()) << bus.error().toStdString();
    const QDBusConnection connection = bus.connect(u"sentrel"_s);
    openNotifying(connection);

    window->engine().startChecking();
    EXPECT_TRUE(waitUntil([&] {
        return desktopAlerts() == std::pair<quint64, quint64>{0, 1};
    })) << (desktopAlerts() ? "counted otherwise" : "no desktop channel");
    window->engine().stopChecking();
    ASSERT_TRUE(waitUntil([&] { return !window->engine().isChecking(); }));
}

// This machine offline (the canaries refused as the site is): the site keeps
// its colour and counters, the status line and the tray say so, and one
// desktop notification does; it is not said again while the checks wait.
TEST_F(NotifyingMasterTest, OfflineTheStatusLineTheTrayAndOneNotificationSaySo)
{
    PrivateBus bus;
    ASSERT_TRUE(bus.isRunning()) << bus.error().toStdString();
    FakeNotificationService service(bus.connect(u"service"_s));
    ASSERT_TRUE(service.isRegistered());
    const QDBusConnection connection = bus.connect(u"sentrel"_s);
    const RefusedPort refusedCanary;
    qint16 id = 0;
    openNotifying(connection, [&](qint16 idSite) {
        id = idSite;
        database().connection().run(
            u"update sites set status = 1, success = 4 where idSite = ?"_s, {idSite});
        Settings settings = database().settings();
        settings.canaryUrls = refusedCanary.url(u"/"_s);
        database().saveSettings(settings);
    });
    const QString offline = u"Offline: checks resume when the network is back"_s;

    window->engine().startChecking();
    window->engine().tmrCheckSites().stop();
    ASSERT_TRUE(waitUntil([&] { return !service.calls().isEmpty(); }));
    ASSERT_TRUE(waitUntil([&] { return !window->engine().isChecking(); }));
    for (int second = 0; second < 120; ++second) {
        clock.advanceSeconds(1);
        window->engine().tmrCheckSitesTick();
        ASSERT_TRUE(waitUntil([&] { return !window->engine().isAskingCanaries(); }));
    }
    processPendingEvents();

    ASSERT_EQ(service.calls().size(), 1);
    EXPECT_EQ(service.calls().constFirst().summary, offline);
    EXPECT_TRUE(service.calls().constFirst().body.startsWith(u"no canary address answered"_s));
    EXPECT_EQ(desktopAlerts(), (std::pair<quint64, quint64>{0, 0})) << "no site's alert";
    EXPECT_EQ(status(), offline);
    TrayIcon &tray = *window->trayIcon();
    EXPECT_EQ(tray.colour(), TrayIcon::colourOf(Look::Offline));
    EXPECT_TRUE(tray.icon().toolTip().startsWith(u"Sentrel: "_s + offline))
        << tray.icon().toolTip().toStdString();
    window->refreshPendingRows();
    EXPECT_EQ(cellColour(rowOf(id), 1), green);
    EXPECT_EQ(cell(rowOf(id), 2), u"4"_s);
    EXPECT_EQ(cell(rowOf(id), 3), u"0"_s);
}

// A recovering site is amber, a slow one has its own colour; a reader hears
// the state, and the tray is amber and names them.
TEST_F(MasterTest, RecoveringAndSlowSitesShowTheirStates)
{
    const qint16 recovering = addSite(u"http://recovering.example/"_s);
    const qint16 slow = addSite(u"http://slow.example/"_s);
    database().connection().run(u"update sites set status = 0, goodChecks = 1, upAfter = 3,"
                                " failure = 1, lastChecked = '2026-03-10 10:00:00'"
                                " where idSite = ?"_s,
        {recovering});
    database().connection().run(u"update sites set status = 1, slow = 1, slowAfterMs = 500,"
                                " lastChecked = '2026-03-10 10:00:00' where idSite = ?"_s,
        {slow});
    open();

    EXPECT_EQ(cellColour(rowOf(recovering), 1), QColor(240, 176, 48));
    EXPECT_EQ(cellColour(rowOf(slow), 1), QColor(232, 216, 96));
    EXPECT_EQ(cellData(rowOf(recovering), 1, Qt::AccessibleTextRole).toString(),
        u"http://recovering.example/, recovering"_s);
    EXPECT_EQ(cellData(rowOf(slow), 1, Qt::AccessibleTextRole).toString(),
        u"http://slow.example/, slow"_s);
    TrayState state = summarizeSites(true,
        {{u"http://recovering.example/"_s, SiteCondition::Recovering},
            {u"http://slow.example/"_s, SiteCondition::Slow}});
    EXPECT_EQ(state.look, Look::SomeFailing);
    EXPECT_EQ(TrayIcon::colourOf(state.look), QColor(240, 176, 48));
    EXPECT_EQ(TrayIcon::toolTipOf(state),
        u"Sentrel\n1 site recovering:\nhttp://recovering.example/\n1 site slow:\n"
        "http://slow.example/"_s);
}

// Where the desktop has no tray, closing ends the program even with Close to tray on.
TEST_F(MasterTest, WithoutATrayClosingEndsTheProgramAsBefore)
{
    Settings settings = database().settings();
    settings.closeToTray = true;
    database().saveSettings(settings);
    openShown();
    QSignalSpy ended(window.get(), &master::ended);
    window->close();
    EXPECT_EQ(ended.size(), 1);
    EXPECT_FALSE(window->isVisible());
}

// The main window with a tray that the test puts up when it wants.
class LateTrayTest : public MasterTest
{
protected:
    void openWithTray()
    {
        master::Setup late = setup();
        late.trayAvailable = [this] { return trayUp; };
        seedStore.reset();
        window = std::make_unique<master>(late);
    }
    TrayIcon &tray() { return *window->trayIcon(); }
    // One look for the tray, as the waiting timer takes it.
    void lookForTray() { tray().lookForTray(); }
    bool waiting() { return control<QTimer>(window, "tmrTrayWait")->isActive(); }

    bool trayUp = false;
};

// Started minimized before the desktop's tray host, the window waits for the
// tray hidden, up to 30 seconds, and stays hidden in the tray once it comes.
TEST_F(LateTrayTest, MinimizedTheWindowWaitsHiddenForALateTray)
{
    openWithTray();
    window->showAtStart(true);
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(tray().isShown());
    EXPECT_TRUE(waiting());
    clock.advanceSeconds(29);
    lookForTray();
    EXPECT_FALSE(window->isVisible()) << "still waiting for the tray";

    trayUp = true;
    lookForTray();
    EXPECT_TRUE(tray().isShown());
    EXPECT_FALSE(waiting());
    clock.advanceSeconds(60);
    lookForTray();
    processPendingEvents();
    EXPECT_FALSE(window->isVisible()) << "hidden in the tray";
}

// No tray within 30 seconds: the window shows, as where the desktop has none.
TEST_F(LateTrayTest, MinimizedWithoutATrayTheWindowShowsAfterThirtySeconds)
{
    openWithTray();
    window->showAtStart(true);
    clock.advanceSeconds(30);
    lookForTray();
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(waiting()) << "no more looking";
    EXPECT_FALSE(tray().isShown());
}

// With the tray there from the start, or without --minimized, nothing waits.
TEST_F(LateTrayTest, ATrayAtStartOrANormalStartDecidesAtOnce)
{
    trayUp = true;
    openWithTray();
    EXPECT_TRUE(tray().isShown());
    window->showAtStart(true);
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(waiting());
    closeWindow();

    trayUp = false;
    openWithTray();
    window->showAtStart(false);
    EXPECT_TRUE(window->isVisible());
}

// The footer says what closing the window does: with Close to tray on and the
// icon in a tray Sentrel watches on, otherwise only while the window is open.
TEST_F(LateTrayTest, TheFooterSaysWhetherSentrelWatchesWithTheWindowClosed)
{
    const QString whileOpen = u"Sentrel watches your sites while this window is open."_s;
    const QString inTray
        = u"Sentrel goes on watching your sites from the tray when this window is closed."_s;
    Settings settings = database().settings();
    settings.closeToTray = true;
    database().saveSettings(settings);
    openWithTray();
    EXPECT_EQ(window->footer()->text(), whileOpen) << "no tray yet: closing ends the program";

    trayUp = true;
    lookForTray();
    EXPECT_EQ(window->footer()->text(), inTray);

    // Setup's OK changes it.
    for (const bool on : {false, true}) {
        window->openSetup();
        frmControl *dialog = setupDialog();
        ASSERT_NE(dialog, nullptr);
        control<QCheckBox>(dialog, "cCloseToTray")->setChecked(on);
        dialog->saveSettings();
        processPendingEvents();
        EXPECT_EQ(window->footer()->text(), on ? inTray : whileOpen);
    }
}

// With Close to tray on and the icon in a tray, closing hides the window and
// Sentrel runs on; Quit from the tray ends it.
TEST_F(MasterTest, CloseToTrayKeepsSentrelRunningUntilQuit)
{
    Settings settings = database().settings();
    settings.closeToTray = true;
    database().saveSettings(settings);
    openShown();
    window->trayIcon()->icon().show(); // as a desktop with a tray shows it
    ASSERT_TRUE(window->trayIcon()->isShown());
    QSignalSpy ended(window.get(), &master::ended);
    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(ended.isEmpty());
    EXPECT_TRUE(control<QTimer>(window, "Timer2")->isActive()) << "Sentrel runs on";
    action(*window->trayIcon(), u"trayShow"_s)->trigger();
    EXPECT_TRUE(window->isVisible());
    action(*window->trayIcon(), u"trayQuit"_s)->trigger();
    EXPECT_EQ(ended.size(), 1);
    EXPECT_FALSE(window->isVisible());
}

} // namespace
} // namespace sentrel::test
