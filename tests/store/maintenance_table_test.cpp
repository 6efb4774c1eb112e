// The maintenance windows in the store: what is kept of each kind, what is
// refused, the snoozes that a resume ends, and a site's windows going
// with it; and the dependency loops the sites table refuses, and a deleted
// site's dependants.
#include "store/store.h"
#include "store/store_error.h"
#include "support/store_fixture.h"

using namespace Qt::Literals::StringLiterals;

namespace sentrel::test {
namespace {

// Builds a weekly window without checking it, so that tests can also make ones the store must
// refuse. Without a site the window holds for every site.
MaintenanceWindow weekly(std::optional<qint16> idSite, const QString &days, const QString &start,
    int minutes, const QString &note = {})
{
    MaintenanceWindow window;
    window.idSite = idSite;
    window.kind = MaintenanceWindow::Kind::Weekly;
    // Text that does not parse becomes 0, a mask with no day set.
    window.days = maintenance_text::daysFromText(days).value_or(0);
    // A time that does not fit the format gives an invalid QTime, as "2:61" does with its 61
    // minutes.
    window.startLocal = QTime::fromString(start, u"HH:mm"_s);
    window.minutes = minutes;
    window.note = note;
    return window;
}

// Builds a window with fixed UTC ends, in whatever order they are given; the order is left for the
// store to judge.
MaintenanceWindow once(std::optional<qint16> idSite, const QString &from, const QString &to)
{
    MaintenanceWindow window;
    window.idSite = idSite;
    window.kind = MaintenanceWindow::Kind::Once;
    window.fromUtc = utcAt(from);
    window.toUtc = utcAt(to);
    return window;
}

using MaintenanceTableTest = StoreTest;

TEST_F(MaintenanceTableTest, KeepsEachKindInItsColumns)
{
    const qint16 site = store->addSite();
    // Taken after the site is added, so that the rise checked below comes from the windows alone.
    const quint64 before = store->maintenanceVersion();
    // The days are given out of order and in mixed case; the column must hold them as "Mon,Tue".
    const qint64 deploy
        = store->addMaintenanceWindow(weekly(site, u"tue, Mon"_s, u"02:30"_s, 90, u"deploys"_s));
    const qint64 move = store->addMaintenanceWindow(
        once(std::nullopt, u"2026-03-10 12:00:00"_s, u"2026-03-10 13:00:00"_s));
    EXPECT_GT(store->maintenanceVersion(), before);

    // Each kind fills its own columns and leaves the other's null: days, start and minutes for a
    // weekly window, the two UTC times for a once window.
    EXPECT_EQ(rows(u"select idMaintenance, idSite, kind, days, startLocal, minutes, fromUtc,"
                   " toUtc, note from maintenance order by idMaintenance"_s),
        (QList<QVariantList>{
            {deploy, site, u"weekly"_s, u"Mon,Tue"_s, u"02:30"_s, 90, QVariant(), QVariant(),
                u"deploys"_s},
            {move, QVariant(), u"once"_s, QVariant(), QVariant(), QVariant(),
                u"2026-03-10 12:00:00"_s, u"2026-03-10 13:00:00"_s, QString()}}));
    const QList<MaintenanceWindow> all = store->maintenanceWindows();
    ASSERT_EQ(all.size(), 2);
    // Bit 1 stands for Monday and bit 2 for Tuesday, so the mask here is 6.
    EXPECT_EQ(all[0].days, (1u << 1) | (1u << 2));
    EXPECT_EQ(all[0].startLocal, QTime(2, 30));
    EXPECT_EQ(all[1].toUtc, utcAt(u"2026-03-10 13:00:00"_s));
    EXPECT_FALSE(all[1].idSite);

    // The copy keeps the id that the store gave, which ties the update to the existing row.
    MaintenanceWindow changed = all[0];
    changed.minutes = 30;
    store->updateMaintenanceWindow(changed);
    EXPECT_EQ(store->maintenanceWindowsOf(site).size(), 2) << "its own and the one for every site";
    EXPECT_EQ(store->maintenanceWindowsOf(site).constFirst().minutes, 30);
    store->deleteMaintenanceWindow(move);
    EXPECT_EQ(store->maintenanceWindows().size(), 1);
}

TEST_F(MaintenanceTableTest, RefusesAWindowThatCannotBe)
{
    // Each entry breaks one rule and keeps the rest valid, so the name printed on failure points
    // to the rule. The longest length allowed is taken from just above: a week has 10080 minutes,
    // and 10081 must be refused.
    const struct
    {
        const char *name;
        MaintenanceWindow window;
    } refused[] = {
        {"no day", weekly(1, QString(), u"02:00"_s, 60)},
        {"no start", weekly(1, u"Mon"_s, u"2:61"_s, 60)},
        {"no length", weekly(1, u"Mon"_s, u"02:00"_s, 0)},
        {"longer than a week", weekly(1, u"Mon"_s, u"02:00"_s, 7 * 24 * 60 + 1)},
        {"ends before it starts", once(1, u"2026-03-10 13:00:00"_s, u"2026-03-10 12:00:00"_s)},
    };
    for (const auto &c : refused)
        EXPECT_THROW(store->addMaintenanceWindow(c.window), StoreError) << c.name;
    // A refusal must come before anything is stored.
    EXPECT_TRUE(store->maintenanceWindows().isEmpty());
    // One unknown name spoils the whole text, even though "Mon" alone is valid.
    EXPECT_FALSE(maintenance_text::daysFromText(u"Mon,Funday"_s));
}

// A resume ends the snoozes in force of the sites named, or of all; later
// snoozes, planned once windows and weekly windows stay. A site's own windows
// go with the site.
TEST_F(MaintenanceTableTest, AResumeEndsTheSnoozesInForce)
{
    const qint16 a = store->addSite();
    const qint16 b = store->addSite();
    // A snooze is a once window with the flag set, so it differs from a planned one by that flag
    // alone.
    const auto snooze = [](std::optional<qint16> idSite, const QString &from, const QString &to) {
        MaintenanceWindow window = once(idSite, from, to);
        window.snooze = true;
        return window;
    };
    // The seven windows are added in an order that the checks on ids and positions below rely on.
    // At 10:30 on 10 March the first, third and fifth are snoozes in force; the second starts a
    // day later.
    store->addMaintenanceWindow(snooze(a, u"2026-03-10 10:00:00"_s, u"2026-03-10 11:00:00"_s));
    store->addMaintenanceWindow(snooze(a, u"2026-03-11 10:00:00"_s, u"2026-03-11 11:00:00"_s));
    store->addMaintenanceWindow(snooze(b, u"2026-03-10 09:00:00"_s, u"9999-12-31 23:59:59"_s));
    store->addMaintenanceWindow(weekly(a, u"Tue"_s, u"10:00"_s, 60));
    store->addMaintenanceWindow(
        snooze(std::nullopt, u"2026-03-10 10:00:00"_s, u"2026-03-10 11:00:00"_s));
    // This one also covers the moment of the resume, so only its missing snooze flag can keep it.
    const qint64 planned
        = store->addMaintenanceWindow(once(a, u"2026-03-10 09:00:00"_s, u"2026-03-10 18:00:00"_s));
    // The flag is set on a weekly window to show that the store drops it: the last row reads back
    // 0.
    MaintenanceWindow weeklySnooze = weekly(a, u"Tue"_s, u"10:00"_s, 60);
    weeklySnooze.snooze = true;
    store->addMaintenanceWindow(weeklySnooze);
    EXPECT_EQ(rows(u"select snooze from maintenance order by idMaintenance"_s),
        (QList<QVariantList>{{1}, {1}, {1}, {0}, {1}, {0}, {0}}))
        << "only a once window is a snooze";
    const QDateTime now = utcAt(u"2026-03-10 10:30:00"_s);

    // Naming a site ends that site's snoozes only. The one for every site is in force too but must
    // stay, which leaves six of the seven windows.
    EXPECT_EQ(store->endSnoozes(QList<qint16>{a}, now), 1);
    EXPECT_EQ(store->maintenanceWindows().size(), 6);
    EXPECT_EQ(store->endSnoozes(std::nullopt, now), 2) << "b's and the one for every site";
    const QList<MaintenanceWindow> left = store->maintenanceWindows();
    // What stays, in order: a's later snooze, its weekly window, the planned one and the weekly
    // one that asked to be a snooze.
    ASSERT_EQ(left.size(), 4);
    EXPECT_TRUE(left[0].snooze) << "a's snooze of the next day";
    EXPECT_EQ(left[2].id, planned);
    EXPECT_FALSE(left[2].snooze);
    // Ending again finds nothing in force, so the count is of windows really ended.
    EXPECT_EQ(store->endSnoozes(std::nullopt, now), 0);

    // The four windows left all belong to a, so the table must be empty once it is deleted.
    store->deleteSite(a);
    EXPECT_TRUE(store->maintenanceWindows().isEmpty());
    const qint16 c = store->addSite();
    store->addMaintenanceWindow(weekly(c, u"Wed"_s, u"02:00"_s, 30));
    store->deleteSites({b, c});
    EXPECT_TRUE(store->maintenanceWindows().isEmpty()) << "so do those of sites deleted together";
}

TEST_F(MaintenanceTableTest, ALoopOfDependenciesIsRefused)
{
    const qint16 a = store->addSite();
    const qint16 b = store->addSite();
    const qint16 c = store->addSite();
    // The sites get addresses because the refusal names them by address.
    changeSite(*store, a, [](Site &site) { site.url = u"http://a.example/"_s; });
    changeSite(*store, b, [&](Site &site) {
        site.url = u"http://b.example/"_s;
        site.dependsOn = c;
    });
    changeSite(*store, c, [&](Site &site) {
        site.url = u"http://c.example/"_s;
        site.dependsOn = a;
    });
    // The chain is already b to c to a, so making a depend on b would close it. The text follows
    // that path and calls the site being edited "this site".
    EXPECT_EQ(store->dependencyLoop(a, b),
        u"This site cannot depend on http://b.example/: that makes a loop (http://b.example/"
        " depends on http://c.example/ depends on this site)."_s);
    EXPECT_EQ(store->dependencyLoop(a, a), u"A site cannot depend on itself."_s);
    // The other direction is fine, since a depends on nothing; an empty text means no loop.
    EXPECT_EQ(store->dependencyLoop(b, a), QString());
    // Saving must enforce the same rule on its own, for callers that did not ask dependencyLoop
    // first.
    Site looped = *store->site(a);
    looped.dependsOn = b;
    EXPECT_THROW(store->saveSite(looped), StoreError);
    // The refused save must leave the stored site as it was.
    EXPECT_FALSE(store->site(a)->dependsOn);
}

// A site deleted, alone or with others, leaves no site depending on it, so
// that none waits on a site that is gone, nor on the next one given its id.
TEST_F(MaintenanceTableTest, ADeletedSiteLeavesNoSiteDependingOnIt)
{
    const qint16 shop = store->addSite();
    const qint16 blog = store->addSite();
    const qint16 router = store->addSite();
    const qint16 gateway = store->addSite();
    const auto dependOn = [&](qint16 idSite, qint16 parent) {
        changeSite(*store, idSite, [&](Site &site) { site.dependsOn = parent; });
    };
    // Shop and router hang directly on gateway, while blog reaches it only through router.
    // Deleting gateway must therefore clear the first two and leave blog alone.
    dependOn(shop, gateway);
    dependOn(router, gateway);
    dependOn(blog, router);

    store->deleteSite(gateway);
    EXPECT_FALSE(store->site(shop)->dependsOn);
    EXPECT_FALSE(store->site(router)->dependsOn);
    EXPECT_EQ(store->site(blog)->dependsOn, std::optional<qint16>(router)) << "another parent";
    // An ASSERT, as the next check means something only if the new site really has the old id: a
    // link left behind would now point to a stranger.
    ASSERT_EQ(store->addSite(), gateway) << "the id is given again";
    EXPECT_FALSE(store->site(shop)->dependsOn);

    const qint16 wiki = store->addSite();
    dependOn(wiki, shop);
    // Each deleted site has one dependant that stays, blog for router and wiki for shop, so both
    // links must be cleared in the one call.
    store->deleteSites({router, shop});
    EXPECT_FALSE(store->site(blog)->dependsOn) << "deleted together with another";
    EXPECT_FALSE(store->site(wiki)->dependsOn);
}

} // namespace
} // namespace sentrel::test
