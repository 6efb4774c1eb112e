// The metrics of a running engine: what a pass gives each active site and the
// process, the file written whole after every pass, and the address served.
#include "metrics/metrics_service.h"

#include "alerts/alert_dispatch.h"
#include "alerts/alert_wiring.h"
#include "engine/engine_fixture.h"
#include "metrics/exposition.h"
#include "support/recording_system.h"
#include "support/test_certificate.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>

using namespace Qt::Literals::StringLiterals;

namespace sentrel::test {
namespace {

using metrics::MetricsService;
using metrics::SiteSample;

class MetricsServiceTest : public EngineTest
{
protected:
    MetricsServiceTest() { sendAlertsThrough(engine, alertDispatch); }

    const SiteSample *sampleOf(const metrics::MetricsSnapshot &snapshot, qint16 id)
    {
        const QByteArray start = "site=\"" + QByteArray::number(id) + "\",";
        for (const SiteSample &sample : snapshot.sites)
            if (sample.labels.startsWith(start))
                return &sample;
        return nullptr;
    }

    QString file(const QString &name) const { return QDir(store->programDirectory()).filePath(name); }

    RecordingSystem system;
    AlertDispatch alertDispatch{*store, system};
    MetricsService service{*store, engine, &alertDispatch};
};

TEST_F(MetricsServiceTest, APassGivesEachActiveSiteItsFigures)
{
    const TestCertificate &certificate = testCertificate(30);
    const TrustedTestCertificate trusted(certificate);
    HttpServer tlsServer(certificate);
    const qint16 up = addSite(server.url(u"/page"_s));
    const qint16 down = addSite(u"http://admin:secret@127.0.0.1:%1/"_s.arg(refused.port()));
    const qint16 https = addSite(tlsServer.url(u"/page"_s));
    const qint16 inactive = addSite(server.url(u"/page?inactive"_s));
    changeSite(*store, inactive, [](Site &site) { site.active = false; });
    changeSettings(*store, [](Settings &values) {
        values.programAlerts = true;
        values.programCommand = u"/usr/bin/page-me ~url~"_s;
        values.soundAlerts = true;
        values.soundFile = u"/sounds/alarm.wav"_s;
    });
    system.playSoundAnswer = false;

    ASSERT_TRUE(startAndFinishPass());
    const qint16 fresh = addSite(server.url(u"/page?new"_s));
    const auto snapshot = service.collector().snapshot(*store);

    ASSERT_EQ(snapshot->sites.size(), 4u) << "the active sites";
    EXPECT_EQ(sampleOf(*snapshot, inactive), nullptr);
    const SiteSample *upSample = sampleOf(*snapshot, up);
    ASSERT_NE(upSample, nullptr);
    EXPECT_EQ(upSample->labels, "site=\"" + QByteArray::number(up) + "\",url=\"" + server.url(u"/page"_s).toUtf8() + '"');
    EXPECT_EQ(upSample->condition, SiteCondition::Up);
    EXPECT_TRUE(upSample->checked);
    EXPECT_TRUE(upSample->lastCheckUp);
    EXPECT_EQ(upSample->httpStatus, 200);
    EXPECT_TRUE(upSample->responseMs.has_value());
    EXPECT_EQ(upSample->lastCheckSeconds, clock.nowUtc().toSecsSinceEpoch());
    EXPECT_EQ(upSample->checksUp, 1u);
    EXPECT_EQ(upSample->checksDown, 0u);
    EXPECT_FALSE(upSample->certExpiry) << "plain http";

    const SiteSample *downSample = sampleOf(*snapshot, down);
    ASSERT_NE(downSample, nullptr);
    EXPECT_FALSE(downSample->labels.contains("secret")) << downSample->labels.constData();
    EXPECT_FALSE(downSample->labels.contains("admin")) << downSample->labels.constData();
    EXPECT_EQ(downSample->condition, SiteCondition::Down);
    EXPECT_FALSE(downSample->lastCheckUp);
    EXPECT_EQ(downSample->httpStatus, 0);
    EXPECT_EQ(downSample->checksDown, 1u);

    const SiteSample *httpsSample = sampleOf(*snapshot, https);
    ASSERT_NE(httpsSample, nullptr);
    EXPECT_TRUE(httpsSample->lastCheckUp);
    EXPECT_EQ(httpsSample->certExpiry, certificate.certificate.expiryDate().toSecsSinceEpoch());

    const SiteSample *freshSample = sampleOf(*snapshot, fresh);
    ASSERT_NE(freshSample, nullptr);
    EXPECT_EQ(freshSample->condition, SiteCondition::NotChecked);
    EXPECT_FALSE(freshSample->checked);

    // The down site's alerts: the sound would not play, the program started.
    EXPECT_EQ(snapshot->alerts[0].sent + snapshot->alerts[0].failed, 0u) << "no mail is set";
    EXPECT_EQ(snapshot->alerts[1].failed, 1u);
    EXPECT_EQ(snapshot->alerts[1].sent, 0u);
    EXPECT_EQ(snapshot->alerts[2].sent, 1u);
    EXPECT_TRUE(snapshot->monitoring);
    EXPECT_TRUE(snapshot->passMs.has_value());

    engine.stopChecking();
    EXPECT_FALSE(service.collector().snapshot(*store)->monitoring);
}

// A recovering site's good check counts up (the check passed), though the
// site counts as down until it is up again; a check that was inconclusive,
// this machine being offline, counts neither way and leaves the state.
TEST_F(MetricsServiceTest, AGoodCheckWhileRecoveringCountsUpAnInconclusiveOneNeither)
{
    const qint16 id = addSite(refused.url());
    changeSite(*store, id, [](Site &site) { site.upAfter = 2; });
    ASSERT_TRUE(startAndFinishPass());
    changeSite(*store, id, [this](Site &site) { site.url = server.url(u"/page"_s); });
    ASSERT_TRUE(passOverAll());

    // Recovering, its last check up, one check each way.
    const auto expectRecovering = [&] {
        const auto snapshot = service.collector().snapshot(*store);
        const SiteSample *sample = sampleOf(*snapshot, id);
        ASSERT_NE(sample, nullptr);
        EXPECT_EQ(sample->condition, SiteCondition::Recovering);
        EXPECT_TRUE(sample->lastCheckUp);
        EXPECT_EQ(sample->checksUp, 1u);
        EXPECT_EQ(sample->checksDown, 1u);
    };
    expectRecovering();

    engine.stopChecking();
    const RefusedPort refusedCanary;
    changeSettings(
        *store, [&](Settings &values) { values.canaryUrls = refusedCanary.url(u"/"_s); });
    changeSite(*store, id, [this](Site &site) { site.url = refused.url(); });
    ASSERT_TRUE(passOverAll());
    ASSERT_TRUE(engine.isOffline());
    expectRecovering();
}

// A site inside a maintenance window is in that state, as the window shows it,
// from its window's start to its end; the others keep theirs.
TEST_F(MetricsServiceTest, ASiteInsideAMaintenanceWindowIsInThatState)
{
    const qint16 maintained = addSite(refused.url(u"/maintained"_s));
    const qint16 down = addSite(refused.url(u"/down"_s));
    MaintenanceWindow window;
    window.idSite = maintained;
    window.kind = MaintenanceWindow::Kind::Once;
    window.fromUtc = clock.nowUtc().addSecs(-60);
    window.toUtc = clock.nowUtc().addSecs(600);
    store->addMaintenanceWindow(window);

    ASSERT_TRUE(startAndFinishPass());
    const auto during = service.collector().snapshot(*store);
    ASSERT_NE(sampleOf(*during, maintained), nullptr);
    EXPECT_EQ(sampleOf(*during, maintained)->condition, SiteCondition::Maintenance);
    EXPECT_EQ(sampleOf(*during, down)->condition, SiteCondition::Down);
    const QByteArray state = "sentrel_site_state{site=\"" + QByteArray::number(maintained)
        + "\",url=\"" + refused.url(u"/maintained"_s).toUtf8() + "\",state=\"maintenance\"} 1\n";
    EXPECT_TRUE(metrics::exposition(during, metrics::ExpositionFormat::Text).contains(state));

    clock.advanceSeconds(600);
    const auto after = service.collector().snapshot(*store);
    EXPECT_EQ(sampleOf(*after, maintained)->condition, SiteCondition::Down) << "after its window";
}

// After every pass the file holds the metrics of that moment, replaced whole:
// no half-written file, nothing left beside it.
TEST_F(MetricsServiceTest, TheFileIsWrittenWholeAfterEveryPass)
{
    ASSERT_TRUE(QDir().mkpath(file(u"collector"_s)));
    const QString path = file(u"collector/sentrel.prom"_s);
    changeSettings(*store, [&](Settings &values) { values.metricsFile = path; });
    addSite(server.url(u"/page"_s));
    QSignalSpy problems(&service, &MetricsService::problem);

    ASSERT_TRUE(startAndFinishPass());
    QFile first(path);
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    EXPECT_EQ(first.readAll(), metrics::exposition(service.collector().snapshot(*store),
                                   metrics::ExpositionFormat::Text));
    first.close();

    addSite(server.url(u"/page?second"_s));
    ASSERT_TRUE(passOverAll());
    QFile second(path);
    ASSERT_TRUE(second.open(QIODevice::ReadOnly));
    EXPECT_TRUE(second.readAll().contains("sentrel_checks_total{site=\"2\""));
    EXPECT_EQ(QDir(file(u"collector"_s)).entryList(QDir::Files), QStringList{u"sentrel.prom"_s});
    EXPECT_TRUE(problems.isEmpty());

    // A directory that is not there, and the database itself: said once, nothing written.
    changeSettings(*store, [&](Settings &values) { values.metricsFile = file(u"none/x.prom"_s); });
    ASSERT_TRUE(passOverAll());
    ASSERT_TRUE(passOverAll());
    ASSERT_EQ(problems.size(), 1);
    EXPECT_TRUE(problems[0][0].toString().contains(u"cannot be written"_s));
    EXPECT_FALSE(QFile::exists(file(u"none"_s)));
    changeSettings(*store, [&](Settings &values) { values.metricsFile = store->databasePath(); });
    ASSERT_TRUE(passOverAll());
    ASSERT_EQ(problems.size(), 2);
    EXPECT_TRUE(problems[1][0].toString().contains(u"Sentrel's data"_s));
    EXPECT_EQ(store->site(1)->url, server.url(u"/page"_s)) << "the database is intact";
}

// The server listens where the setting says, moves when it changes, and stops
// when it is emptied; an address that is none is said.
TEST_F(MetricsServiceTest, ListensWhereTheSettingSays)
{
    QSignalSpy listening(&service, &MetricsService::listening);
    QSignalSpy problems(&service, &MetricsService::problem);
    service.applySettings();
    EXPECT_TRUE(service.url().isEmpty()) << "off by default";

    changeSettings(*store, [](Settings &values) { values.metricsListen = u"127.0.0.1:0"_s; });
    service.applySettings();
    ASSERT_EQ(listening.size(), 1);
    EXPECT_TRUE(service.url().startsWith(u"http://127.0.0.1:"_s));
    EXPECT_EQ(listening[0][0].toString(), service.url());
    service.applySettings();
    EXPECT_EQ(listening.size(), 1) << "the same address is kept";

    changeSettings(*store, [](Settings &values) { values.metricsListen = u"[::1]:0"_s; });
    service.applySettings();
    ASSERT_EQ(listening.size(), 2);
    EXPECT_TRUE(service.url().startsWith(u"http://[::1]:"_s)) << service.url().toStdString();

    changeSettings(*store, [](Settings &values) { values.metricsListen = u"9469"_s; });
    service.applySettings();
    EXPECT_TRUE(service.url().isEmpty());
    ASSERT_EQ(problems.size(), 1);
    EXPECT_TRUE(problems[0][0].toString().contains(u"\"9469\""_s));

    changeSettings(*store, [](Settings &values) { values.metricsListen.clear(); });
    service.applySettings();
    EXPECT_TRUE(service.url().isEmpty());
}

} // namespace
} // namespace sentrel::test
