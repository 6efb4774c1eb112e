// Alerts for incidents through real check passes, with time on the store's
// clock: maintenance windows in local time across the changes of daylight
// saving and midnight, what a check inside a window records and raises, the
// alerts of a site that depends on another, a new error while down, and an
// older database that alerts as it always did.
#include "engine/check_engine.h"
#include "engine/snooze.h"

#include "engine_fixture.h"
#include "support/older_database.h"

#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace sentrel::test {
namespace {

MaintenanceWindow weeklyWindow(qint16 idSite, const char *days, QTime start, int minutes)
{
    MaintenanceWindow window;
    window.idSite = idSite;
    window.kind = MaintenanceWindow::Kind::Weekly;
    window.days = maintenance_text::daysFromText(QString::fromLatin1(days)).value_or(0);
    window.startLocal = start;
    window.minutes = minutes;
    return window;
}

// An engine whose alerts and turns are written down as words.
class IncidentTest : public EngineTest
{
protected:
    IncidentTest()
    {
        engine.setAlertSender([this](const SiteAlert &alert, std::function<void()> done) {
            sent << (alert.kind == AlertKind::Recovered
                    ? u"recovered %1"_s.arg(alert.idSite)
                    : u"down %1 %2"_s.arg(alert.idSite).arg(alert.reason));
            done();
        });
        QObject::connect(&engine, &CheckEngine::siteTurned, &engine, [this](const SiteAlert &alert) {
            turns << (alert.kind == AlertKind::Down ? u"down %1"_s : u"up %1"_s).arg(alert.idSite);
        });
        QObject::connect(&engine, &CheckEngine::siteChecked, &engine,
            [this](qint16 idSite, const QString &, SiteCondition condition, const QString &) {
                conditions[idSite] = condition;
            });
        server.setRoute(u"/up"_s, 200, "<p>the page</p>");
        server.setRoute(u"/down"_s, 200, "<p>an error page</p>");
    }

    // A site whose reference is the page of /up.
    qint16 addWatched(const QString &path)
    {
        const qint16 id = addSite(server.url(path));
        store->updateContentCompare(id, u"<p>the page</p>"_s);
        return id;
    }

    void point(qint16 id, const QString &path)
    {
        changeSite(*store, id, [&](Site &site) { site.url = server.url(path); });
    }

    // A pass over every active site, the alerts it raised taken.
    QStringList pass()
    {
        sent.clear();
        EXPECT_TRUE(passOverAll());
        return std::exchange(sent, {});
    }

    QVariant lastLogged(qint16 id, const char *column)
    {
        return scalar(u"select %1 from log where idSite = ? order by rowid desc limit 1"_s.arg(
                          QLatin1String(column)),
            {id});
    }

    QStringList sent;
    QStringList turns;
    QHash<qint16, SiteCondition> conditions;
};

// One check of a site with a weekly window, at an instant near a change of
// daylight saving or midnight, in a zone set for the case.
struct WindowCase
{
    std::string name;
    const char *zone;
    const char *days;
    QTime start;
    int minutes;
    const char *checkedUtc;
    bool inside;
};

void PrintTo(const WindowCase &c, std::ostream *os)
{
    *os << c.name;
}

class WindowCaseTest : public IncidentTest, public ::testing::WithParamInterface<WindowCase>
{
};

TEST_P(WindowCaseTest, TheCheckIsInsideTheWindowAsTheLocalClockSays)
{
    const WindowCase &c = GetParam();
    const QTimeZone zone(QByteArray(c.zone));
    ASSERT_TRUE(zone.isValid()) << c.zone;
    engine.setTimeZone(zone);
    const qint16 id = addWatched(u"/down"_s);
    store->addMaintenanceWindow(weeklyWindow(id, c.days, c.start, c.minutes));
    setNow(QString::fromLatin1(c.checkedUtc));

    const QStringList alerts = pass();

    EXPECT_EQ(lastLogged(id, "maintenance").toInt(), c.inside ? 1 : 0);
    EXPECT_EQ(conditions.value(id), c.inside ? SiteCondition::Maintenance : SiteCondition::Down);
    EXPECT_EQ(alerts.size(), c.inside ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Zones, WindowCaseTest,
    ::testing::ValuesIn(std::vector<WindowCase>{
        // Berlin skips 02:00-03:00 on 29 March 2026 (01:00 UTC): a window at
        // 02:30 starts at 03:00 CEST and keeps its end, 03:30 CEST.
        {"BerlinSpringBeforeTheJump", "Europe/Berlin", "Sun", QTime(2, 30), 60,
            "2026-03-29 00:59:59", false},
        {"BerlinSpringAtTheJump", "Europe/Berlin", "Sun", QTime(2, 30), 60, "2026-03-29 01:00:00",
            true},
        {"BerlinSpringBeforeItsEnd", "Europe/Berlin", "Sun", QTime(2, 30), 60,
            "2026-03-29 01:29:59", true},
        {"BerlinSpringAtItsEnd", "Europe/Berlin", "Sun", QTime(2, 30), 60, "2026-03-29 01:30:00",
            false},
        // Berlin shows 02:00-03:00 twice on 25 October 2026: the window runs
        // once, from the first 02:30 (00:30 UTC) to 03:30 CET (02:30 UTC).
        {"BerlinAutumnBeforeTheFirst", "Europe/Berlin", "Sun", QTime(2, 30), 60,
            "2026-10-25 00:29:59", false},
        {"BerlinAutumnFirstShowing", "Europe/Berlin", "Sun", QTime(2, 30), 60,
            "2026-10-25 00:30:00", true},
        {"BerlinAutumnSecondShowing", "Europe/Berlin", "Sun", QTime(2, 30), 60,
            "2026-10-25 01:45:00", true},
        {"BerlinAutumnAtItsEnd", "Europe/Berlin", "Sun", QTime(2, 30), 60, "2026-10-25 02:30:00",
            false},
        // A window inside the repeated hour runs in its first showing alone.
        {"BerlinAutumnShortFirst", "Europe/Berlin", "Sun", QTime(2, 10), 20,
            "2026-10-25 00:15:00", true},
        {"BerlinAutumnShortNotAgain", "Europe/Berlin", "Sun", QTime(2, 10), 20,
            "2026-10-25 01:15:00", false},
        // Monday 23:30 for an hour covers the first half hour of Tuesday.
        {"BerlinPastMidnight", "Europe/Berlin", "Mon", QTime(23, 30), 60, "2026-03-09 23:15:00",
            true},
        {"BerlinPastMidnightEnds", "Europe/Berlin", "Mon", QTime(23, 30), 60,
            "2026-03-09 23:30:00", false},
        {"BerlinNotOnTheNextDaysEvening", "Europe/Berlin", "Mon", QTime(23, 30), 60,
            "2026-03-10 22:45:00", false},
        // New York skips 02:00-03:00 on 8 March 2026 (07:00 UTC).
        {"NewYorkSpringBeforeTheJump", "America/New_York", "Sun", QTime(2, 30), 60,
            "2026-03-08 06:59:59", false},
        {"NewYorkSpringAtTheJump", "America/New_York", "Sun", QTime(2, 30), 60,
            "2026-03-08 07:00:00", true},
        {"NewYorkSpringAtItsEnd", "America/New_York", "Sun", QTime(2, 30), 60,
            "2026-03-08 07:30:00", false},
        // New York shows 01:00-02:00 twice on 1 November 2026: 01:30 for an
        // hour runs once, from 01:30 EDT (05:30 UTC) to 02:30 EST (07:30 UTC).
        {"NewYorkAutumnFirstShowing", "America/New_York", "Sun", QTime(1, 30), 60,
            "2026-11-01 05:30:00", true},
        {"NewYorkAutumnSecondShowing", "America/New_York", "Sun", QTime(1, 30), 60,
            "2026-11-01 06:45:00", true},
        {"NewYorkAutumnAtItsEnd", "America/New_York", "Sun", QTime(1, 30), 60,
            "2026-11-01 07:30:00", false},
        // Saturday 23:00 for four hours into the day the clocks skip: it
        // ends at 03:00 EDT, three hours later.
        {"NewYorkIntoTheJump", "America/New_York", "Sat", QTime(23, 0), 240, "2026-03-08 06:59:00",
            true},
        {"NewYorkIntoTheJumpEnds", "America/New_York", "Sat", QTime(23, 0), 240,
            "2026-03-08 07:00:00", false},
        // Friday 23:00 for two hours covers Saturday's first hour only.
        {"NewYorkPastMidnight", "America/New_York", "Fri", QTime(23, 0), 120,
            "2026-03-14 04:30:00", true},
        {"NewYorkPastMidnightEnds", "America/New_York", "Fri", QTime(23, 0), 120,
            "2026-03-14 05:00:00", false},
    }),
    [](const auto &info) { return info.param.name; });

// Inside a window the checks go on and are logged as maintenance, count in
// no counter and raise nothing, a recovery included; a site still down when
// its window ends alerts then.
TEST_F(IncidentTest, AWindowHoldsTheAlertsUntilItEnds)
{
    engine.setTimeZone(QTimeZone::utc());
    const qint16 id = addWatched(u"/up"_s);
    const qint16 other = addWatched(u"/up"_s);
    for (const qint16 hourly : {id, other})
        changeSite(*store, hourly, [](Site &site) { site.interval = 60; });
    EXPECT_EQ(pass(), QStringList());
    store->addMaintenanceWindow(weeklyWindow(id, "Tue", QTime(10, 0), 30)); // 10 March 2026
    point(id, u"/down"_s);

    EXPECT_EQ(pass(), QStringList()) << "down inside the window";
    EXPECT_EQ(conditions.value(id), SiteCondition::Maintenance);
    EXPECT_EQ(conditions.value(other), SiteCondition::Up);
    EXPECT_EQ(lastLogged(id, "maintenance").toInt(), 1);
    EXPECT_EQ(lastLogged(other, "maintenance").toInt(), 0);
    EXPECT_EQ(siteField(id, "failure").toInt(), 0);
    EXPECT_EQ(siteField(id, "success").toInt(), 1);
    EXPECT_FALSE(siteField(id, "status").toBool()) << "its state goes on";
    point(id, u"/up"_s);
    EXPECT_EQ(pass(), QStringList()) << "nor a recovery";
    point(id, u"/down"_s);
    EXPECT_EQ(pass(), QStringList());
    EXPECT_EQ(turns, QStringList());

    engine.tmrCheckSitesTick();
    EXPECT_EQ(sent, QStringList()) << "not while the window lasts";
    clock.advanceSeconds(30 * 60); // 10:30:30, the window is over; no site is due
    engine.tmrCheckSitesTick();
    EXPECT_FALSE(engine.isChecking());
    EXPECT_EQ(sent, QStringList{u"down %1 content differs"_s.arg(id)});
    EXPECT_EQ(turns, QStringList{u"down %1"_s.arg(id)});
    EXPECT_EQ(siteField(id, "lastAlert").toString(), u"2026-03-10 10:30:30"_s);
}

// A snooze is a once window of the site from now; resuming ends it.
TEST_F(IncidentTest, ASnoozedSiteAlertsAgainOnceResumed)
{
    const qint16 id = addWatched(u"/down"_s);
    snooze::snoozeSites(*store, {id}, mute::Choice::UntilUnmuted, clock.nowUtc(), QTimeZone::utc());
    EXPECT_EQ(pass(), QStringList());
    EXPECT_EQ(conditions.value(id), SiteCondition::Maintenance);
    EXPECT_EQ(snooze::resumeSites(*store, QList<qint16>{id}, clock.nowUtc()), 1);
    EXPECT_EQ(pass(), QStringList{u"down %1 content differs"_s.arg(id)});
}

// While the site it depends on is down a site's down alerts are held; its
// recovery still goes out; still down when the parent is up again, it alerts
// then. A parent checked later in the same pass is waited for.
TEST_F(IncidentTest, ADownParentHoldsItsChildsAlerts)
{
    const qint16 child = addWatched(u"/up"_s);
    const qint16 parent = addWatched(u"/up"_s);
    const qint16 second = addWatched(u"/up"_s);
    for (const qint16 id : {child, second})
        changeSite(*store, id, [&](Site &site) {
            site.dependsOn = parent;
            site.alertRecovery = true;
        });
    EXPECT_EQ(pass(), QStringList());

    for (const qint16 id : {child, parent, second})
        point(id, u"/down"_s);
    EXPECT_EQ(pass(), QStringList{u"down %1 content differs"_s.arg(parent)})
        << "the child, checked before its parent, waited for it";
    EXPECT_EQ(turns, QStringList{u"down %1"_s.arg(parent)});
    EXPECT_EQ(engine.heldAlerts().find(child)->hold, HeldAlerts::Hold::Parent);

    point(second, u"/up"_s);
    EXPECT_EQ(pass(), QStringList({u"down %1 content differs"_s.arg(parent), u"recovered %1"_s.arg(second)}))
        << "a recovery goes out";

    point(parent, u"/up"_s);
    EXPECT_EQ(pass(), QStringList{u"down %1 content differs"_s.arg(child)})
        << "the child still down alerts when its parent is up";
    EXPECT_TRUE(turns.contains(u"down %1"_s.arg(child)));
    EXPECT_EQ(pass(), QStringList{u"down %1 content differs"_s.arg(child)})
        << "and on as its own policy says";
}

// A parent that answers again but is still recovering (fewer good checks in
// a row than its upAfter) counts as down: its child's down alert stays held
// until the parent is up again.
TEST_F(IncidentTest, ARecoveringParentStillHoldsItsChildsAlerts)
{
    const qint16 child = addWatched(u"/up"_s);
    const qint16 parent = addWatched(u"/up"_s);
    changeSite(*store, parent, [](Site &site) { site.upAfter = 2; });
    changeSite(*store, child, [&](Site &site) { site.dependsOn = parent; });
    EXPECT_EQ(pass(), QStringList());
    point(parent, u"/down"_s);
    EXPECT_EQ(pass(), QStringList{u"down %1 content differs"_s.arg(parent)});

    point(parent, u"/up"_s);
    point(child, u"/down"_s);
    EXPECT_EQ(pass(), QStringList()) << "the parent is recovering: the child's alert is held";
    EXPECT_EQ(conditions[parent], SiteCondition::Recovering);
    ASSERT_NE(engine.heldAlerts().find(child), nullptr);

    EXPECT_EQ(pass(), QStringList{u"down %1 content differs"_s.arg(child)})
        << "up again, the parent lets the child's alert go";
}

// While down, a check whose failure differs from the last one alerts again,
// saying what it was; the same failure again does not.
TEST_F(IncidentTest, ANewErrorWhileDownAlertsAgain)
{
    server.setRoute(u"/status"_s, 500, "oops");
    const qint16 id = addSite(server.url(u"/status"_s));
    changeSite(*store, id, [](Site &site) {
        site.compare.mode = CompareMode::Status;
        site.alertRepeat = 60;
        site.alertNewError = true;
    });

    EXPECT_EQ(pass(), QStringList{u"down %1 HTTP status 500"_s.arg(id)});
    clock.advanceSeconds(60);
    EXPECT_EQ(pass(), QStringList()) << "the same failure, no repeat due";
    server.setRoute(u"/status"_s, 503, "busy");
    clock.advanceSeconds(60);
    EXPECT_EQ(pass(), QStringList{u"down %1 HTTP status 503 (was: HTTP status 500)"_s.arg(id)});
    clock.advanceSeconds(60);
    EXPECT_EQ(pass(), QStringList());

    changeSite(*store, id, [](Site &site) { site.alertNewError = false; });
    server.setRoute(u"/status"_s, 500, "oops");
    clock.advanceSeconds(60);
    EXPECT_EQ(pass(), QStringList()) << "not asked for";
}

// A database from before these columns alerts exactly as before: each
// failed check raises its alert, nothing is held, nothing is marked.
class OlderDatabaseTest : public NetworkTest
{
};

TEST_F(OlderDatabaseTest, AlertsAsBefore)
{
    server.setRoute(u"/down"_s, 200, "<p>an error page</p>");
    const qint16 id = addSite(server.url(u"/down"_s));
    store->updateContentCompare(id, u"<p>the page</p>"_s);
    revertToBeforeIncidents(store->connection());
    reopen();

    CheckEngine engine(*store, session);
    QList<qint16> alerts;
    int passes = 0;
    engine.setAlertSender([&](qint16 idSite) { alerts << idSite; });
    QObject::connect(&engine, &CheckEngine::passFinished, &engine, [&] { ++passes; });
    engine.startChecking();
    engine.tmrCheckSites().stop();
    ASSERT_TRUE(waitUntil([&] { return passes == 1; }));
    engine.checkSites(1);
    ASSERT_TRUE(waitUntil([&] { return passes == 2; }));
    EXPECT_EQ(alerts, (QList<qint16>{id, id}));
    EXPECT_EQ(siteField(id, "failure").toInt(), 2);
    EXPECT_EQ(scalar(u"select count(*) from log where maintenance = 0"_s).toInt(), 2);
}

} // namespace
} // namespace sentrel::test
