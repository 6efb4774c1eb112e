// The alert policy through the check passes: a site's policy and what the
// checks remember of it kept in its row from pass to pass, the colour state,
// the counters and which alerts go out, with time moved by the store's clock.
#include "engine/check_engine.h"

#include "engine_fixture.h"

#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace sentrel::test {
namespace {

struct PassCheck
{
    int minutesLater; // after the check before
    bool up; // the page as the reference, or another one
    const char *alert; // expected: "" none, "down", "again", "recovered <seconds>"
};

struct PassCase
{
    std::string name;
    qint16 downAfter;
    bool alertRecovery;
    qint16 alertRepeat;
    std::vector<PassCheck> checks;
    int failures; // the Down counter at the end
};

void PrintTo(const PassCase &row, std::ostream *os)
{
    *os << row.name;
}

class PolicyPassTest : public EngineTest, public ::testing::WithParamInterface<PassCase>
{
protected:
    PolicyPassTest()
    {
        engine.setAlertSender([this](const SiteAlert &alert, std::function<void()> done) {
            sent << (alert.kind == AlertKind::Recovered ? u"recovered %1"_s.arg(alert.downSeconds)
                    : alert.wasDown                     ? u"again"_s
                                                        : u"down"_s);
            done();
        });
    }

    // One pass over every active site, the page up or not.
    void pass(bool up)
    {
        server.setRoute(u"/page"_s, 200, up ? "<p>the page</p>" : "<p>maintenance</p>");
        ASSERT_TRUE(passOverAll());
    }

    QStringList sent;
};

TEST_P(PolicyPassTest, AlertsAsThePolicySays)
{
    const qint16 id = addSite(server.url(u"/page"_s));
    store->connection().run(
        u"update sites set downAfter = ?, alertRecovery = ?, alertRepeat = ? where idSite = ?"_s,
        {GetParam().downAfter, GetParam().alertRecovery, GetParam().alertRepeat, id});
    store->updateContentCompare(id, u"<p>the page</p>"_s);
    int n = 0;
    for (const PassCheck &check : GetParam().checks) {
        ++n;
        clock.advanceSeconds(check.minutesLater * 60);
        sent.clear();
        pass(check.up);
        EXPECT_EQ(sent.join(u','), QString::fromLatin1(check.alert)) << "check " << n;
    }
    EXPECT_EQ(logRowsOf(id), n) << "the log keeps every check";
    EXPECT_EQ(siteField(id, "failure").toInt(), GetParam().failures);
}

INSTANTIATE_TEST_SUITE_P(Table, PolicyPassTest,
    ::testing::Values(
        // No policy of its own: an alert for every failed check, none on recovery.
        PassCase{"Defaults", 1, false, 0,
            {{0, true, ""}, {1, false, "down"}, {1, false, "again"}, {1, true, ""},
                {1, false, "down"}},
            3},
        PassCase{"DownAfterThreeWithRecovery", 3, true, 0,
            {{0, false, ""}, {1, false, ""}, {1, false, "down"}, {1, false, "again"},
                {2, true, "recovered 300"}, {1, false, ""}, {1, true, ""}},
            2},
        PassCase{"RepeatEveryTenMinutes", 1, false, 10,
            {{0, false, "down"}, {5, false, ""}, {5, false, "again"}, {1, false, ""}, {1, true, ""},
                {1, false, "down"}},
            5}),
    [](const ::testing::TestParamInfo<PassCase> &info) { return info.param.name; });

// A failing site is not down: it keeps status up, counts its failed checks and
// shows as failing; the site's turn to down and back is announced once each.
TEST_F(EngineTest, AFailingSiteIsNotDownAndTurnsAreAnnounced)
{
    const qint16 id = addSite(server.url(u"/page"_s));
    store->connection().run(u"update sites set downAfter = 2, status = 1 where idSite = ?"_s, {id});
    store->updateContentCompare(id, u"<p>the page</p>"_s);
    QList<SiteCondition> conditions;
    QStringList turns;
    QObject::connect(&engine, &CheckEngine::siteChecked, &engine,
        [&](qint16, const QString &, SiteCondition condition, const QString &) {
            conditions << condition;
        });
    QObject::connect(&engine, &CheckEngine::siteTurned, &engine, [&](const SiteAlert &alert) {
        turns << (alert.kind == AlertKind::Down ? u"down "_s + alert.reason : u"up"_s);
    });
    const auto pass = [&](bool up) {
        server.setRoute(u"/page"_s, 200, up ? "<p>the page</p>" : "<p>maintenance</p>");
        return passOverAll();
    };

    ASSERT_TRUE(pass(false));
    EXPECT_TRUE(siteField(id, "status").toBool());
    EXPECT_EQ(siteField(id, "failedChecks").toInt(), 1);
    EXPECT_EQ(siteField(id, "failure").toInt(), 0);
    EXPECT_EQ(siteField(id, "failingSince").toString(), u"2026-03-10 10:00:30"_s);
    EXPECT_TRUE(alerts.isEmpty());
    ASSERT_TRUE(pass(false));
    EXPECT_FALSE(siteField(id, "status").toBool());
    EXPECT_EQ(alerts, (QList<qint16>{id}));

    // Muted: the checks go on, no alert goes out, no turn is announced.
    engine.setMutedUntil(clock.nowUtc().addSecs(60));
    ASSERT_TRUE(pass(false));
    ASSERT_TRUE(pass(true));
    EXPECT_EQ(alerts.size(), 1);
    clock.advanceSeconds(60);
    EXPECT_FALSE(engine.isMuted()) << "the mute ended by itself";
    ASSERT_TRUE(pass(false));
    ASSERT_TRUE(pass(false));
    ASSERT_TRUE(pass(true));
    EXPECT_EQ(conditions,
        (QList<SiteCondition>{SiteCondition::Failing, SiteCondition::Down, SiteCondition::Down,
            SiteCondition::Up, SiteCondition::Failing, SiteCondition::Down, SiteCondition::Up}));
    EXPECT_EQ(turns, (QStringList{u"down content differs"_s, u"down content differs"_s, u"up"_s}));
    EXPECT_EQ(alerts, (QList<qint16>{id, id}));
}

// Up after two good checks: in between the site is recovering, still down in
// its status, counted in neither column, and its recovery waits.
TEST_F(EngineTest, ARecoveringSiteCountsInNeitherColumnAndItsRecoveryWaits)
{
    const qint16 id = addSite(server.url(u"/page"_s));
    changeSite(*store, id, [](Site &site) {
        site.upAfter = 2;
        site.alertRecovery = true;
    });
    store->updateContentCompare(id, u"<p>the page</p>"_s);
    QStringList checked;
    QStringList sent;
    QObject::connect(&engine, &CheckEngine::siteChecked, &engine,
        [&](qint16, const QString &, SiteCondition condition, const QString &) {
            checked << QLatin1String(siteStateOf(condition).word);
        });
    engine.setAlertSender([&](const SiteAlert &alert, std::function<void()> done) {
        sent << (alert.kind == AlertKind::Recovered ? u"recovered"_s : u"down"_s);
        done();
    });
    const auto pass = [&](bool up) {
        server.setRoute(u"/page"_s, 200, up ? "<p>the page</p>" : "<p>maintenance</p>");
        return passOverAll();
    };

    ASSERT_TRUE(pass(false));
    ASSERT_TRUE(pass(true));
    EXPECT_EQ(conditionOf(*store->site(id)), SiteCondition::Recovering);
    EXPECT_FALSE(siteField(id, "status").toBool());
    EXPECT_EQ(siteField(id, "goodChecks").toInt(), 1);
    EXPECT_EQ(siteField(id, "success").toInt(), 0);
    EXPECT_EQ(siteField(id, "failure").toInt(), 1);
    ASSERT_TRUE(pass(false)); // down again: the good checks start over
    ASSERT_TRUE(pass(true));
    ASSERT_TRUE(pass(true));

    EXPECT_EQ(checked,
        (QStringList{u"DOWN"_s, u"RECOVERING"_s, u"DOWN"_s, u"RECOVERING"_s, u"UP"_s}));
    EXPECT_EQ(sent, (QStringList{u"down"_s, u"down"_s, u"recovered"_s}));
    EXPECT_EQ(conditionOf(*store->site(id)), SiteCondition::Up);
    EXPECT_EQ(siteField(id, "success").toInt(), 1);
    EXPECT_EQ(siteField(id, "failure").toInt(), 2);
}

// An answer slower than the site's threshold is slow: up in the counters,
// alerted when it turns slow and when it is fast again.
TEST_F(EngineTest, ASlowAnswerIsSlowAndAlertedOnceEachWay)
{
    const qint16 id = addSite(server.url(u"/slow?ms=1200"_s));
    changeSite(*store, id, [](Site &site) {
        site.slowAfterMs = 1000;
        site.alertSlow = true;
    });
    QStringList checked;
    QList<SiteAlert> sent;
    QObject::connect(&engine, &CheckEngine::siteChecked, &engine,
        [&](qint16, const QString &, SiteCondition condition, const QString &) {
            checked << QLatin1String(siteStateOf(condition).word);
        });
    engine.setAlertSender([&](const SiteAlert &alert, std::function<void()> done) {
        sent << alert;
        done();
    });

    ASSERT_TRUE(passOverAll());
    ASSERT_TRUE(passOverAll());
    changeSite(*store, id, [&](Site &site) { site.url = server.url(u"/page"_s); });
    store->updateContentCompare(id, QString()); // the new page becomes the reference
    ASSERT_TRUE(passOverAll());

    EXPECT_EQ(checked, (QStringList{u"SLOW"_s, u"SLOW"_s, u"UP"_s}));
    EXPECT_EQ(siteField(id, "success").toInt(), 3);
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0].kind, AlertKind::Slow);
    EXPECT_GE(sent[0].responseMs.value_or(0), 1200);
    EXPECT_EQ(sent[0].reason,
        u"answered in %1 ms, slower than 1000 ms"_s.arg(sent[0].responseMs.value_or(0)));
    EXPECT_EQ(sent[1].kind, AlertKind::Fast);
    EXPECT_TRUE(sent[1].reason.endsWith(u", within 1000 ms again"_s))
        << sent[1].reason.toStdString();
    EXPECT_EQ(conditionOf(*store->site(id)), SiteCondition::Up);
}

} // namespace
} // namespace sentrel::test
