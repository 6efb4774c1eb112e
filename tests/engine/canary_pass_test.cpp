// Canary addresses through real passes: a site refused while the canaries are
// refused too is this machine's outage, not the site's; a canary that answers
// leaves the failure the site's. While offline the canaries are asked again,
// after 30 s and then ever less often, and the checks go on by themselves once
// one answers.
#include "engine/check_engine.h"

#include "engine_fixture.h"

#include <QSignalSpy>

using namespace Qt::Literals::StringLiterals;

namespace sentrel::test {
namespace {

class CanaryPassTest : public EngineTest
{
protected:
    CanaryPassTest()
    {
        QObject::connect(&engine, &CheckEngine::siteChecked, &engine,
            [this](qint16 id, const QString &, SiteCondition condition, const QString &failure) {
                checked << u"%1 %2 %3"_s.arg(id).arg(
                    QLatin1String(siteStateOf(condition).word), failure);
            });
        QObject::connect(&engine, &CheckEngine::offlineChanged, &engine,
            [this](bool offline, const QString &reason) {
                offlineTurns << (offline ? u"offline: "_s + reason : u"online"_s);
            });
    }

    void setCanaries(const QStringList &addresses)
    {
        changeSettings(
            *store, [&](Settings &values) { values.canaryUrls = addresses.join(u'\n'); });
    }

    int inconclusiveRowsOf(qint16 idSite)
    {
        return scalar(u"select count(*) from log where idSite = ? and inconclusive = 1"_s, {idSite})
            .toInt();
    }

    // The refused site was judged down, as without canaries: counted, alerted,
    // and this machine still online.
    void expectDownAndOnline(qint16 refusedSite)
    {
        EXPECT_EQ(inconclusiveRowsOf(refusedSite), 0);
        EXPECT_EQ(siteField(refusedSite, "failure").toInt(), 1);
        EXPECT_EQ(alerts, QList<qint16>{refusedSite});
        EXPECT_EQ(checked, QStringList{u"%1 DOWN Connection refused"_s.arg(refusedSite)});
        EXPECT_FALSE(engine.isOffline());
        EXPECT_TRUE(offlineTurns.isEmpty());
    }

    RefusedPort refusedCanary;
    QStringList checked;
    QStringList offlineTurns;
};

// The fault it mends: with this machine offline every site was recorded down,
// its counter moved and its alert went out.
TEST_F(CanaryPassTest, ASiteRefusedWhileTheCanariesAreRefusedTooIsInconclusive)
{
    const qint16 answering = addSite(server.url(u"/page"_s));
    const qint16 refusedSite = addSite(refused.url());
    // Neither a blank line nor one that is no http(s) address is a canary.
    setCanaries({refusedCanary.url(u"/"_s), u"  "_s, u"ftp://files.example/"_s});

    ASSERT_TRUE(startAndFinishPass());

    EXPECT_EQ(inconclusiveRowsOf(refusedSite), 1);
    EXPECT_EQ(scalar(u"select errDescription from log where idSite = ?"_s, {refusedSite}),
        u"Connection refused"_s);
    EXPECT_EQ(siteField(refusedSite, "failure").toInt(), 0);
    EXPECT_EQ(siteField(refusedSite, "success").toInt(), 0);
    EXPECT_EQ(siteField(refusedSite, "lastChecked").toString(), u"2000-01-01 00:00:00"_s)
        << "the site stays due";
    EXPECT_TRUE(alerts.isEmpty());
    // The site that answered is judged as usual.
    EXPECT_EQ(siteField(answering, "success").toInt(), 1);
    EXPECT_EQ(inconclusiveRowsOf(answering), 0);
    EXPECT_EQ(checked,
        (QStringList{
            u"%1 UP "_s.arg(answering), u"%1 UNKNOWN Connection refused"_s.arg(refusedSite)}));
    ASSERT_EQ(offlineTurns.size(), 1);
    EXPECT_TRUE(offlineTurns[0].startsWith(u"offline: no canary address answered ("_s))
        << offlineTurns[0].toStdString();
    EXPECT_TRUE(engine.isOffline());
    EXPECT_TRUE(status.contains(u"Offline: checks resume when the network is back"_s));
}

TEST_F(CanaryPassTest, ACanaryThatAnswersLeavesTheFailureTheSites)
{
    const qint16 refusedSite = addSite(refused.url());
    // Any whole answer will do, an error page too.
    setCanaries({refusedCanary.url(u"/"_s), server.url(u"/404"_s)});

    ASSERT_TRUE(startAndFinishPass());

    EXPECT_EQ(server.requestCount(u"/404"_s), 1);
    expectDownAndOnline(refusedSite);
}

// Lines that are no http(s) address (a database written by hand) are no
// canaries: with none left a refused site is down, as without canaries.
TEST_F(CanaryPassTest, LinesThatAreNoHttpAddressesAreNoCanaries)
{
    const qint16 refusedSite = addSite(refused.url());
    setCanaries({u"htps://one.example/"_s, u"ftp://files.example/"_s, u"no address"_s});

    ASSERT_TRUE(startAndFinishPass());

    expectDownAndOnline(refusedSite);
}

// Canaries are asked only for failures at the network level, once a pass.
TEST_F(CanaryPassTest, APageThatDiffersOrAnsweringSitesAskNoCanary)
{
    const qint16 differs = addSite(server.url(u"/page"_s));
    store->updateContentCompare(differs, u"another page"_s);
    addSite(server.url(u"/page?site=two"_s));
    setCanaries({server.url(u"/canary"_s)});

    ASSERT_TRUE(startAndFinishPass());

    EXPECT_EQ(server.requestCount(u"/canary"_s), 0);
    EXPECT_EQ(siteField(differs, "failure").toInt(), 1);
}

// While offline no pass starts; the canaries are asked again 30 s after the
// pass, then after 60, 120, 240 and then every 300 s; once one answers, the
// checks go on at once, the inconclusive site checked again.
TEST_F(CanaryPassTest, OfflineTheCanariesAreAskedAgainBackingOffAndTheChecksResume)
{
    const qint16 refusedSite = addSite(refused.url());
    // A canary that takes the request and closes without answering.
    setCanaries({server.url(u"/close"_s)});
    ASSERT_TRUE(startAndFinishPass());
    ASSERT_TRUE(engine.isOffline());
    ASSERT_EQ(server.requestCount(u"/close"_s), 1);
    QSignalSpy asked(&engine, &CheckEngine::canariesAsked);
    const QDateTime offlineAt = clock.nowUtc();
    // A second of monitoring; an ask it starts is waited out.
    const auto tick = [&] {
        clock.advanceSeconds(1);
        engine.tmrCheckSitesTick();
        if (!engine.isAskingCanaries())
            return false;
        const qsizetype before = asked.size();
        EXPECT_TRUE(waitUntil([&] { return asked.size() > before; }));
        return true;
    };

    QList<qint64> askedAfter;
    for (int second = 1; second <= 1100; ++second) {
        if (tick())
            askedAfter << offlineAt.secsTo(clock.nowUtc());
        ASSERT_FALSE(engine.isChecking()) << second;
    }
    EXPECT_EQ(askedAfter, (QList<qint64>{30, 90, 210, 450, 750, 1050}));
    EXPECT_EQ(server.requestCount(u"/close"_s), 7);
    EXPECT_EQ(status.constLast(), u"Offline: checks resume when the network is back"_s);
    EXPECT_EQ(logRowsOf(refusedSite), 1);

    // The canary answers again: the checks resume at the next ask.
    server.setRoute(u"/close"_s, 200, "up");
    for (int second = 0; second < 300 && !tick(); ++second) { }
    ASSERT_TRUE(waitForPasses(2));
    EXPECT_FALSE(engine.isOffline());
    EXPECT_EQ(offlineTurns.size(), 2);
    EXPECT_EQ(offlineTurns.constLast(), u"online"_s);
    // The refused site is checked again; with the canary answering it is down.
    EXPECT_EQ(siteField(refusedSite, "failure").toInt(), 1);
    EXPECT_EQ(alerts, QList<qint16>{refusedSite});
}

// Stop while offline: nothing is waited for; Start begins afresh.
TEST_F(CanaryPassTest, StopEndsTheWaitAndStartBeginsAfresh)
{
    addSite(refused.url());
    setCanaries({refusedCanary.url(u"/"_s)});
    ASSERT_TRUE(startAndFinishPass());
    ASSERT_TRUE(engine.isOffline());

    engine.stopChecking();
    EXPECT_FALSE(engine.isOffline());
    EXPECT_EQ(status.constLast(), u"Stopped."_s);
    setCanaries({});
    ASSERT_TRUE(startAndFinishPass());
    EXPECT_EQ(alerts.size(), 1) << "without canaries a refused site is down, as always";
}

// Check Now on chosen sites with monitoring off: a refused site with the
// canaries refused too is inconclusive, and once that pass is over nothing
// waits for the network (nor says that the checks resume).
TEST_F(CanaryPassTest, AListedPassWithMonitoringOffLeavesNothingWaiting)
{
    const qint16 refusedSite = addSite(refused.url());
    setCanaries({refusedCanary.url(u"/"_s)});
    const int before = passesFinished;

    ASSERT_TRUE(engine.checkListed({refusedSite}));
    ASSERT_TRUE(waitForPasses(before + 1));

    EXPECT_EQ(inconclusiveRowsOf(refusedSite), 1);
    EXPECT_EQ(siteField(refusedSite, "failure").toInt(), 0);
    EXPECT_TRUE(alerts.isEmpty());
    ASSERT_EQ(offlineTurns.size(), 2);
    EXPECT_TRUE(offlineTurns[0].startsWith(u"offline: no canary address answered"_s));
    EXPECT_EQ(offlineTurns[1], u"online"_s);
    EXPECT_FALSE(engine.isOffline());
}

} // namespace
} // namespace sentrel::test
