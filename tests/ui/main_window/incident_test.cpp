// The main window's part in alerts for incidents: snoozing and resuming from
// the grid and the tray, the maintenance state in the grid and the tray, the
// tooltip of a site whose alerts wait for its parent, and the desktop
// notification's buttons on a private bus with the stand-in service.
#include "engine/mute.h"
#include "support/private_bus.h"
#include "support/refused_port.h"
#include "ui/main_window/main_window_fixture.h"
#include "ui/main_window/tray_icon.h"
#include "ui/site_editor/content_dialog.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDBusConnection>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSystemTrayIcon>
#include <QToolTip>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace sentrel::test {
namespace {

const QColor maintenanceBlue(128, 160, 224);

class IncidentWindowTest : public MasterTest
{
protected:
    // Opens the grid's context menu on the site's row and chooses the entry.
    void chooseFromRowMenu(qint16 id, const char *entry)
    {
        const QPoint at = cellRect(rowOf(id), 1).center();
        QContextMenuEvent request(QContextMenuEvent::Mouse, at, grid().viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(grid().viewport(), &request);
        QMenu *menu = newestWindow<QMenu>(&grid());
        ASSERT_NE(menu, nullptr);
        QAction *action = menu->findChild<QAction *>(QLatin1String(entry));
        ASSERT_NE(action, nullptr) << entry;
        action->trigger();
        menu->close();
        processPendingEvents();
    }

    QAction *trayAction(const char *name)
    {
        return window->trayIcon()->menu().findChild<QAction *>(
            QLatin1String(name), Qt::FindChildrenRecursively);
    }

    QString rowSaid(qint16 id) const
    {
        return cellData(rowOf(id), 1, Qt::AccessibleTextRole).toString();
    }
};

// From the grid's menu a site's alerts are snoozed (a once window from now,
// the row under maintenance), until the choice's end or a resume.
TEST_F(IncidentWindowTest, SnoozeAndResumeFromTheGrid)
{
    const SiteInEachState ids = addSiteInEachState();
    openShown();
    const QTimeZone berlin(QByteArrayLiteral("Europe/Berlin"));
    window->engine().setTimeZone(berlin);
    ASSERT_EQ(cellColour(rowOf(ids.down), 1), red);
    const QDateTime now = clock.nowUtc();

    const struct
    {
        const char *entry;
        QDateTime until;
    } choices[] = {{"actSnoozeHour", now.addSecs(3600)},
        {"actSnoozeMorning", mute::endOf(mute::Choice::UntilTomorrowMorning, now, berlin)},
        {"actSnoozeForever", mute::forever()}};
    for (const auto &choice : choices) {
        chooseFromRowMenu(ids.down, choice.entry);
        const QList<MaintenanceWindow> windows = window->store().maintenanceWindows();
        ASSERT_EQ(windows.size(), 1) << choice.entry << ": one snooze in place of the other";
        EXPECT_EQ(windows[0].idSite, std::optional<qint16>(ids.down));
        EXPECT_EQ(windows[0].kind, MaintenanceWindow::Kind::Once);
        EXPECT_EQ(windows[0].fromUtc, now);
        EXPECT_EQ(windows[0].toUtc, choice.until) << choice.entry;
        EXPECT_EQ(cellColour(rowOf(ids.down), 1), maintenanceBlue) << choice.entry;
        EXPECT_EQ(rowSaid(ids.down), u"http://down.example/, maintenance"_s);
        EXPECT_EQ(cellColour(rowOf(ids.up), 1), green);
    }
    EXPECT_TRUE(window->trayIcon()->icon().toolTip().contains(
        u"1 site under maintenance:\nhttp://down.example/"_s))
        << window->trayIcon()->icon().toolTip().toStdString();

    chooseFromRowMenu(ids.down, "actResume");
    EXPECT_TRUE(window->store().maintenanceWindows().isEmpty());
    EXPECT_EQ(cellColour(rowOf(ids.down), 1), red);
    EXPECT_EQ(rowSaid(ids.down), u"http://down.example/, down"_s);

    // A snooze ends by itself: the row shows the site's state again.
    chooseFromRowMenu(ids.down, "actSnoozeHour");
    EXPECT_EQ(cellColour(rowOf(ids.down), 1), maintenanceBlue);
    clock.advanceSeconds(3600);
    ASSERT_TRUE(waitUntil([&] { return cellColour(rowOf(ids.down), 1) == red; }));
}

// A snooze takes the place of the site's snooze before, and a resume ends
// snoozes only: a planned once window (a move until 18:00) outlasts a snooze
// and resumes from the grid and the tray, and the site stays under
// maintenance until that window ends.
TEST_F(IncidentWindowTest, APlannedWindowOutlastsSnoozesAndResumes)
{
    const SiteInEachState ids = addSiteInEachState();
    MaintenanceWindow planned;
    planned.idSite = ids.down;
    planned.kind = MaintenanceWindow::Kind::Once;
    planned.fromUtc = utcAt(u"2026-03-10 09:00:00"_s);
    planned.toUtc = utcAt(u"2026-03-10 18:00:00"_s);
    planned.note = u"move to the new host"_s;
    const qint64 plannedId = database().addMaintenanceWindow(planned);
    openShown();
    const QDateTime now = clock.nowUtc();
    // The windows of the site, as (id or 0 for a snooze, end).
    using Windows = QList<std::pair<qint64, QDateTime>>;
    const auto windows = [&] {
        Windows found;
        for (const MaintenanceWindow &each : window->store().maintenanceWindowsOf(ids.down))
            found.append({each.id == plannedId ? plannedId : 0, each.toUtc});
        return found;
    };
    const std::pair<qint64, QDateTime> kept{plannedId, planned.toUtc};

    chooseFromRowMenu(ids.down, "actSnoozeHour");
    EXPECT_EQ(windows(), (Windows{kept, {0, now.addSecs(3600)}}));
    chooseFromRowMenu(ids.down, "actSnoozeForever");
    EXPECT_EQ(windows(), (Windows{kept, {0, mute::forever()}}))
        << "the snooze before replaced, the planned window kept";
    chooseFromRowMenu(ids.down, "actResume");
    EXPECT_EQ(windows(), Windows{kept});
    EXPECT_EQ(cellColour(rowOf(ids.down), 1), maintenanceBlue) << "still in the planned window";
    chooseFromRowMenu(ids.down, "actResume");
    EXPECT_EQ(windows(), Windows{kept});
    trayAction("trayResume")->trigger();
    EXPECT_EQ(windows(), Windows{kept});
    EXPECT_TRUE(window->trayIcon()->icon().toolTip().contains(
        u"1 site under maintenance:\nhttp://down.example/"_s));

    clock.advanceSeconds(now.secsTo(planned.toUtc));
    ASSERT_TRUE(waitUntil([&] { return cellColour(rowOf(ids.down), 1) == red; }));
}

// The grid's snooze and resume act on every row selected, and a row
// pressed outside the selection alone; the other rows keep their state.
TEST_F(IncidentWindowTest, SnoozeAndResumeActOnTheRowsSelected)
{
    const SiteInEachState ids = addSiteInEachState();
    openShown();
    const auto snoozed = [&] {
        QList<qint16> sites;
        for (const MaintenanceWindow &each : window->store().maintenanceWindows())
            sites << each.idSite.value_or(0);
        std::sort(sites.begin(), sites.end());
        return sites;
    };
    for (const qint16 id : {ids.up, ids.down})
        QTest::mouseClick(grid().viewport(), Qt::LeftButton, Qt::ControlModifier,
            cellRect(rowOf(id), 1).center());
    ASSERT_EQ(siteEditor(), nullptr);

    chooseFromRowMenu(ids.down, "actSnoozeHour");
    EXPECT_EQ(snoozed(), (QList<qint16>{ids.up, ids.down}));
    for (const qint16 id : {ids.up, ids.down})
        EXPECT_EQ(cellColour(rowOf(id), 1), maintenanceBlue) << id;
    EXPECT_EQ(cellColour(rowOf(ids.inactive), 1), grey);

    chooseFromRowMenu(ids.inactive, "actSnoozeForever");
    EXPECT_EQ(snoozed(), (QList<qint16>{ids.up, ids.down, ids.inactive}))
        << "the row pressed alone";
    EXPECT_EQ(cellColour(rowOf(ids.inactive), 1), grey) << "inactive before under maintenance";

    // The inactive row pressed alone is selected; Ctrl+clicks make it the other two.
    for (const qint16 id : {ids.up, ids.down, ids.inactive})
        QTest::mouseClick(grid().viewport(), Qt::LeftButton, Qt::ControlModifier,
            cellRect(rowOf(id), 1).center());
    chooseFromRowMenu(ids.up, "actResume");
    EXPECT_EQ(snoozed(), QList<qint16>{ids.inactive});
    EXPECT_EQ(cellColour(rowOf(ids.up), 1), green);
    EXPECT_EQ(cellColour(rowOf(ids.down), 1), red);
}

// The tray snoozes the sites that are down or failing, and resumes all.
TEST_F(IncidentWindowTest, TheTraySnoozesTheSitesInTrouble)
{
    const SiteInEachState ids = addSiteInEachState();
    const qint16 second = addSite(u"http://second.example/"_s);
    markChecked(second, false);
    openShown();
    trayAction("traySnoozeHour")->trigger();
    QList<qint16> snoozed;
    for (const MaintenanceWindow &each : window->store().maintenanceWindows())
        snoozed << each.idSite.value_or(0);
    EXPECT_EQ(snoozed, (QList<qint16>{ids.down, second}));
    EXPECT_TRUE(window->trayIcon()->icon().toolTip().contains(u"2 sites under maintenance:"_s));
    EXPECT_FALSE(window->trayIcon()->icon().toolTip().contains(u"down:"_s));
    EXPECT_FALSE(trayAction("traySnooze")->isEnabled()) << "none left in trouble";
    trayAction("trayResume")->trigger();
    EXPECT_TRUE(window->store().maintenanceWindows().isEmpty());
    EXPECT_TRUE(window->trayIcon()->icon().toolTip().contains(u"2 sites down:"_s));
}

// A down site whose parent is down says so in its tooltip: its alerts are held.
TEST_F(IncidentWindowTest, AHeldSitesTooltipNamesItsParent)
{
    const qint16 parent = addSite(u"http://gateway.example/"_s);
    const qint16 child = addSite(u"http://shop.example/"_s);
    changeSite(database(), child, [&](Site &site) { site.dependsOn = parent; });
    markChecked(parent, false);
    markChecked(child, false);
    openShown();
    const auto tipOf = [&](qint16 id) {
        const QRect cell = cellRect(rowOf(id), 1);
        QHelpEvent help(QEvent::ToolTip, cell.center(), grid().viewport()->mapToGlobal(cell.center()));
        QCoreApplication::sendEvent(grid().viewport(), &help);
        return QToolTip::text();
    };
    EXPECT_TRUE(tipOf(child).startsWith(u"held: http://gateway.example/ is down\n"_s))
        << tipOf(child).toStdString();
    EXPECT_FALSE(tipOf(parent).startsWith(u"held"_s));
    window->store().setStatus(parent, true);
    EXPECT_FALSE(tipOf(child).startsWith(u"held"_s)) << "its parent is up";
}

// On a private bus with the stand-in service: a site going down is announced
// with the buttons Show, Show Difference and Snooze 1 hour, each of which
// does what it says; with grouped alerts the turns of the group's time are
// one notification.
class NotificationWindowTest : public IncidentWindowTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bus.isRunning()) << bus.error().toStdString();
        ASSERT_TRUE(service.isRegistered());
    }

    void openWithBus(int groupSeconds)
    {
        Settings settings = database().settings();
        settings.desktopNotify = true;
        settings.alertGroupSeconds = groupSeconds;
        database().saveSettings(settings);
        seedStore.reset();
        master::Setup withBus = setup();
        withBus.notificationBus = &connection;
        window = std::make_unique<master>(withBus);
    }

    PrivateBus bus;
    FakeNotificationService service{bus.connect(u"service"_s)};
    QDBusConnection connection = bus.connect(u"sentrel"_s);
    RefusedPort refused;
};

TEST_F(NotificationWindowTest, TheButtonsShowSnoozeAndShowTheDifference)
{
    const qint16 id = addSite(refused.url(u"/"_s));
    openWithBus(0);
    window->engine().startChecking();
    ASSERT_TRUE(waitUntil([&] { return !service.calls().isEmpty(); }));
    window->engine().stopChecking();
    ASSERT_TRUE(waitUntil([&] { return !window->engine().isChecking(); }));
    const NotifyCall call = service.calls().constFirst();
    EXPECT_EQ(call.summary, u"Down: "_s + refused.url(u"/"_s));
    for (const char *key : {"show", "difference", "snooze"})
        EXPECT_TRUE(call.actions.contains(QLatin1String(key))) << key;

    service.click(1, u"snooze"_s);
    ASSERT_TRUE(waitUntil([&] { return !window->store().maintenanceWindows().isEmpty(); }));
    const MaintenanceWindow snoozed = window->store().maintenanceWindows().constFirst();
    EXPECT_EQ(snoozed.idSite, std::optional<qint16>(id));
    EXPECT_EQ(snoozed.toUtc, clock.nowUtc().addSecs(3600));
    EXPECT_FALSE(window->isVisible());

    service.click(1, u"difference"_s);
    ASSERT_TRUE(waitUntil([&] { return siteEditor() && newestWindow<frmContent>(siteEditor()); }));
    EXPECT_EQ(siteEditor()->idSite(), id);
    frmContent *content = newestWindow<frmContent>(siteEditor());
    ASSERT_TRUE(waitUntil([&] { return content->isVisible(); }));
    EXPECT_TRUE(control<QPlainTextEdit>(content, "tDifference")->isVisible());
    EXPECT_TRUE(window->isVisible());

    window->hide();
    service.click(1, u"show"_s);
    ASSERT_TRUE(waitUntil([&] { return window->isVisible(); }));
}

TEST_F(NotificationWindowTest, GroupedTurnsAreOneNotification)
{
    addSite(refused.url(u"/a"_s));
    addSite(refused.url(u"/b"_s));
    openWithBus(60);
    int passes = 0;
    QObject::connect(&window->engine(), &CheckEngine::passFinished, window.get(), [&] { ++passes; });
    window->engine().startChecking();
    ASSERT_TRUE(waitUntil([&] { return passes == 1; }));
    window->engine().stopChecking();
    EXPECT_TRUE(service.calls().isEmpty()) << "not before the group's time";
    clock.advanceSeconds(60);
    ASSERT_TRUE(waitUntil([&] { return !service.calls().isEmpty(); }));
    const NotifyCall call = service.calls().constFirst();
    EXPECT_EQ(call.summary, u"2 sites down"_s);
    EXPECT_TRUE(call.body.startsWith(u"Down: "_s + refused.url(u"/a"_s))) << call.body.toStdString();
    EXPECT_TRUE(call.actions.contains(u"snooze"_s));
    EXPECT_FALSE(call.actions.contains(u"difference"_s)) << "two sites: no one difference";
    processPendingEvents();
    EXPECT_EQ(service.calls().size(), 1);
}

} // namespace
} // namespace sentrel::test
