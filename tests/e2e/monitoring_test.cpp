// The built program among the tools of other monitors: as a service (--serve)
// with its signals, as a Prometheus target (metrics checked by promtool and
// scraped by a real Prometheus server), as a monitoring plugin (--check-now
// --format nagios) and as a source of file_sd targets; as a service and a
// plugin while this machine is offline (a fake NetworkManager on the tests'
// own system bus, refused canary addresses).
#include "program_fixture.h"
#include "store/instance_lock.h"
#include "support/http_exchange.h"
#include "support/http_server.h"
#include "support/private_bus.h"
#include "support/refused_port.h"
#include "support/system_bus_fakes.h"
#include "support/smtp_server.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStandardPaths>

#include <csignal>

namespace sentrel::test {
namespace {

class MonitoringTest : public ProgramTest
{
protected:
    ~MonitoringTest() override
    {
        for (QProcess *process : {serving.get(), prometheus.get()}) {
            if (process && process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(programWaitMs);
            }
        }
    }

    // A site as the site editor saves it, checked every ten minutes.
    static qint16 addSite(m &store, const QString &url, bool active = true)
    {
        const qint16 id = store.addSite();
        changeSite(store, id, [&](Site &site) {
            site.url = url;
            site.active = active;
        });
        return id;
    }

    // --serve on the test's data, without a display (in env, else as a session without one).
    void serve(const QProcessEnvironment &env)
    {
        serving = start(
            QStringLiteral(SENTREL_PROGRAM), {u"--data-dir"_s, data.path(), u"--serve"_s}, env);
        ASSERT_TRUE(serving->waitForStarted(programWaitMs));
    }
    void serve() { serve(environment(false)); }

    // Waits until the service has said text on stderr.
    bool serviceSaid(const QString &text)
    {
        return waitUntil(
            [&] {
                said += QString::fromUtf8(serving->readAllStandardError());
                return said.contains(text);
            },
            programWaitMs);
    }

    // The port of "Metrics at http://127.0.0.1:PORT/metrics".
    quint16 metricsPort()
    {
        if (!serviceSaid(u"/metrics\n"_s))
            return 0;
        const QRegularExpression at(u"Metrics at http://127\\.0\\.0\\.1:(\\d+)/metrics"_s);
        return static_cast<quint16>(at.match(said).captured(1).toUInt());
    }

    void signalService(int number) { ::kill(static_cast<pid_t>(serving->processId()), number); }

    bool serviceEnded(int boundMs = programWaitMs)
    {
        const bool ended
            = waitUntil([&] { return serving->state() == QProcess::NotRunning; }, boundMs);
        said += QString::fromUtf8(serving->readAllStandardError());
        return ended;
    }

    int logRows(m &store, qint16 idSite)
    {
        SqliteStatement count = store.connection().prepare(
            u"select count(*) from log where idSite = ?"_s, {idSite});
        return count.next() ? int(count.integer(0)) : -1;
    }

    // promtool's verdict on a text of metrics: its exit code and what it said.
    static std::pair<int, QString> promtoolCheck(const QByteArray &metrics)
    {
        QProcess promtool;
        promtool.start(u"promtool"_s, {u"check"_s, u"metrics"_s});
        if (!promtool.waitForStarted(waitMs))
            return {-1, u"promtool did not start (tools/install-deps installs prometheus)"_s};
        promtool.write(metrics);
        promtool.closeWriteChannel();
        promtool.waitForFinished(waitMs);
        return {promtool.exitCode(),
            QString::fromUtf8(promtool.readAllStandardOutput() + promtool.readAllStandardError())};
    }

    std::unique_ptr<QProcess> serving;
    std::unique_ptr<QProcess> prometheus;
    QString said;
};

// A site up before and up again says nothing; a new site down says so. Two
// sites added while it runs are checked once SIGHUP has it read the sites
// again; SIGTERM then gives them five seconds: the one that answers is
// committed, the one that does not is given up, and the service ends with 0.
TEST_F(MonitoringTest, TheServiceSaysEachChangeStopsOnSigtermAndRereadsOnSighup)
{
    HttpServer web;
    ASSERT_TRUE(web.isListening());
    web.setPage("<p>open</p>");
    const RefusedPort refused;
    {
        const auto store = openData();
        addSite(*store, web.url(u"/page"_s));
        store->updateContentCompare(1, u"<p>open</p>"_s);
        store->connection().run(
            u"update sites set status = 1, lastChecked = '2020-01-01 00:00:00' where idSite = 1"_s);
        addSite(*store, refused.url());
    }

    serve();
    ASSERT_TRUE(serviceSaid(u"DOWN 2 "_s + refused.url() + u' ')) << said.toStdString();
    ASSERT_TRUE(waitUntil([&] { return web.requestCount(u"/page"_s) == 1; }));
    // A few ticks after the pass the service counts down to its next due
    // site, ten minutes away: a site added now waits for that, or for SIGHUP.
    QTest::qWait(3000);
    {
        const auto store = openData();
        addSite(*store, web.url(u"/held?n=3"_s));
        addSite(*store, web.url(u"/held?n=4"_s));
    }
    signalService(SIGHUP);
    ASSERT_TRUE(serviceSaid(u"Reading the settings and the sites again.\n"_s));
    ASSERT_TRUE(waitUntil([&] { return web.inFlight() == 2; }, programWaitMs))
        << "the added sites are checked at once";

    serving->terminate();
    ASSERT_TRUE(serviceSaid(u"Stopping once the checks under way have ended"_s)) << said.toStdString();
    web.releaseHeld(u"n=3"_s);
    ASSERT_TRUE(serviceEnded(10000)) << "within 10 seconds of SIGTERM: " << said.toStdString();
    EXPECT_EQ(serving->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(serving->exitCode(), 0) << said.toStdString();

    EXPECT_TRUE(said.contains(u"\nUP 3 "_s + web.url(u"/held?n=3"_s) + u'\n')) << said.toStdString();
    EXPECT_FALSE(said.contains(u"UP 1 "_s)) << "site 1 was up before: " << said.toStdString();
    EXPECT_FALSE(said.contains(u" 4 "_s)) << said.toStdString();
    EXPECT_TRUE(said.endsWith(u"Stopped.\n"_s)) << said.toStdString();
    const auto store = openData();
    SqliteStatement integrity = store->connection().prepare(u"PRAGMA integrity_check"_s);
    ASSERT_TRUE(integrity.next());
    EXPECT_EQ(integrity.text(0), u"ok"_s);
    EXPECT_EQ(logRows(*store, 1), 1);
    EXPECT_EQ(logRows(*store, 2), 1);
    EXPECT_EQ(logRows(*store, 3), 1);
    EXPECT_EQ(siteRow(*store, 3), (QVariantList{true, 1, 0, true, 1}));
    EXPECT_EQ(siteRow(*store, 4), (QVariantList{false, 0, 0, false, 0})) << "still due";
}

// While the system says it is disconnected the service checks nothing and
// says why; once it is connected again the checks resume by themselves.
// An inconclusive check (the canaries refused too) is said as UNKNOWN and
// leaves the site's state as it was: no DOWN line, no counter moved.
TEST_F(MonitoringTest, TheServiceWaitsWhileThisMachineIsOfflineAndGoesOnWhenItIsBack)
{
    FakeSystemBus &bus = FakeSystemBus::instance();
    ASSERT_TRUE(bus.isRunning()) << bus.error().toStdString();
    bus.networkManager().setState(FakeNetworkManager::disconnected);
    HttpServer web;
    ASSERT_TRUE(web.isListening());
    const RefusedPort refused;
    const RefusedPort refusedCanary;
    {
        const auto store = openData();
        addSite(*store, web.url(u"/page"_s));
        addSite(*store, refused.url());
        changeSettings(*store, [&](Settings &values) { values.canaryUrls = refusedCanary.url(); });
    }

    serve();
    ASSERT_TRUE(
        serviceSaid(u"OFFLINE the system says this machine is not connected to any network\n"_s))
        << said.toStdString();
    QTest::qWait(1500);
    EXPECT_EQ(web.requestCount(), 0);

    bus.networkManager().setState(FakeNetworkManager::connectedGlobal);
    ASSERT_TRUE(serviceSaid(u"Online again: the checks resume.\n"_s)) << said.toStdString();
    ASSERT_TRUE(serviceSaid(u"UP 1 "_s + web.url(u"/page"_s) + u'\n')) << said.toStdString();
    ASSERT_TRUE(serviceSaid(u"UNKNOWN 2 "_s + refused.url() + u" Connection refused\n"_s))
        << said.toStdString();
    EXPECT_TRUE(said.contains(u"OFFLINE no canary address answered ("_s)) << said.toStdString();
    serving->terminate();
    ASSERT_TRUE(serviceEnded());
    EXPECT_EQ(serving->exitCode(), 0) << said.toStdString();
    EXPECT_FALSE(said.contains(u"DOWN 2"_s)) << said.toStdString();
    const auto store = openData();
    EXPECT_EQ(siteRow(*store, 1), (QVariantList{true, 1, 0, true, 1}));
    EXPECT_EQ(siteRow(*store, 2), (QVariantList{false, 0, 0, false, 1}))
        << "logged, the site otherwise as it was";
}

// Inside a maintenance window the service says so, counts nothing and alerts
// nothing; the other sites' alerts, grouped, wait for the group's time, and
// so do the desktop notifications of their turns. A stop sends the group's
// one mail before the service ends rather than lose it.
TEST_F(MonitoringTest, TheServiceKeepsMaintenanceWindowsAndSendsItsGroupAsItStops)
{
    const RefusedPort refused;
    SmtpServer mail;
    ASSERT_TRUE(mail.isListening());
    PrivateBus bus;
    ASSERT_TRUE(bus.isRunning()) << bus.error().toStdString();
    FakeNotificationService notifications(bus.connect(u"service"_s));
    ASSERT_TRUE(notifications.isRegistered());
    const QStringList urls{
        refused.url(u"/maintained"_s), refused.url(u"/a"_s), refused.url(u"/b"_s)};
    {
        const auto store = openData();
        for (const QString &url : urls) {
            const qint16 id = addSite(*store, url);
            changeSite(*store, id, [](Site &site) {
                site.alertEmail = true;
                site.email = u"ops@example.org"_s;
            });
        }
        MaintenanceWindow window;
        window.idSite = 1;
        window.kind = MaintenanceWindow::Kind::Once;
        window.fromUtc = QDateTime::currentDateTimeUtc().addSecs(-3600);
        window.toUtc = QDateTime::currentDateTimeUtc().addSecs(3600);
        store->addMaintenanceWindow(window);
        changeSettings(*store, [&](Settings &values) {
            values.smtpServer = u"127.0.0.1:"_s + QString::number(mail.port());
            values.emailAlerts = true;
            values.desktopNotify = true;
            values.alertGroupSeconds = 3600;
        });
    }
    QProcessEnvironment env = environment(false);
    env.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, bus.address());
    serve(env);

    ASSERT_TRUE(serviceSaid(u"\nMAINTENANCE 1 "_s + urls[0] + u' ')) << said.toStdString();
    ASSERT_TRUE(serviceSaid(u"\nDOWN 2 "_s + urls[1] + u' ')) << said.toStdString();
    ASSERT_TRUE(serviceSaid(u"\nDOWN 3 "_s + urls[2] + u' ')) << said.toStdString();
    EXPECT_TRUE(mail.mails().isEmpty()) << "the group waits for its time";
    EXPECT_TRUE(notifications.calls().isEmpty()) << "the turns wait with it";

    serving->terminate();
    ASSERT_TRUE(serviceEnded(10000)) << "within 10 seconds of SIGTERM: " << said.toStdString();
    EXPECT_EQ(serving->exitCode(), 0) << said.toStdString();
    ASSERT_EQ(mail.mails().size(), 1) << said.toStdString();
    EXPECT_EQ(mail.lastMail().header("Subject"), "2 WEB SITES ARE DOWN - message from sentrel");
    const QByteArray body = mail.lastMail().body();
    EXPECT_TRUE(body.contains(urls[1].toUtf8()) && body.contains(urls[2].toUtf8())) << body.data();
    EXPECT_FALSE(body.contains(urls[0].toUtf8())) << "no alert under maintenance";
    const auto store = openData();
    SqliteStatement logged = store->connection().prepare(
        u"select group_concat(row) from"
        " (select idSite || ':' || maintenance as row from log order by idSite)"_s);
    ASSERT_TRUE(logged.next());
    EXPECT_EQ(logged.text(0), u"1:1,2:0,3:0"_s);
    EXPECT_EQ(siteRow(*store, 1).value(2), 0) << "counted nowhere";
}

// The service keeps the evidence of a failed check as the window's Start
// does: the answer's status line, headers (a cookie hidden) and body, which
// --evidence then lists and shows.
TEST_F(MonitoringTest, TheServiceKeepsTheEvidenceOfAFailedCheck)
{
    HttpServer web;
    ASSERT_TRUE(web.isListening());
    const QByteArray busy = "<h1>Busy</h1><p>Back at 04:00.</p>";
    web.setRoute(u"/shop"_s, 503, busy);
    web.setRouteHeaders(u"/shop"_s, {{"Retry-After", "120"}, {"Set-Cookie", "session=abc123"}});
    {
        const auto store = openData();
        addSite(*store, web.url(u"/shop"_s));
        store->updateContentCompare(1, u"<p>open</p>"_s);
    }

    serve();
    ASSERT_TRUE(serviceSaid(u"DOWN 1 "_s + web.url(u"/shop"_s) + u' ')) << said.toStdString();
    serving->terminate();
    ASSERT_TRUE(serviceEnded()) << said.toStdString();
    EXPECT_EQ(serving->exitCode(), 0) << said.toStdString();

    {
        const auto store = openData();
        const QList<Evidence> rows = store->evidenceList(1);
        ASSERT_EQ(rows.size(), 1);
        const Evidence evidence = store->evidence(rows[0].id).value();
        EXPECT_EQ(evidence.httpStatus, 503);
        EXPECT_EQ(evidence.statusLine, u"HTTP/1.1 503 Service Unavailable"_s);
        EXPECT_TRUE(evidence.headers.contains("\r\nRetry-After: 120\r\nSet-Cookie: [hidden]\r\n"))
            << evidence.headers.data();
        EXPECT_FALSE(evidence.headers.contains("abc123")) << evidence.headers.data();
        EXPECT_EQ(evidence.body, busy);
    }
    const ProgramRun listed = runHeadless({u"--evidence"_s, u"1"_s});
    EXPECT_EQ(listed.exitCode, 0) << listed.text();
    EXPECT_TRUE(listed.out.endsWith(u" failure 503 content differs %1\n"_s.arg(busy.size())))
        << listed.text();
    const ProgramRun shown = runHeadless({u"--evidence"_s, u"1"_s, u"--show"_s, u"1"_s});
    EXPECT_EQ(shown.exitCode, 0) << shown.text();
    EXPECT_TRUE(shown.out.startsWith(u"HTTP/1.1 503 Service Unavailable\n"_s)) << shown.text();
    EXPECT_TRUE(shown.out.contains(u"\nSet-Cookie: [hidden]\n"_s)) << shown.text();
    EXPECT_TRUE(shown.out.endsWith(u"\n\n"_s + QString::fromUtf8(busy) + u'\n')) << shown.text();
}

// The metrics served over a real socket pass promtool, in the text format and
// in the file written after the pass; bad requests get their error and
// change nothing; the service keeps the one-copy rule.
TEST_F(MonitoringTest, TheServiceServesMetricsThatPromtoolPasses)
{
    HttpServer web;
    ASSERT_TRUE(web.isListening());
    const RefusedPort refused;
    const QString metricsFile = data.file(u"sentrel.prom"_s);
    {
        const auto store = openData();
        addSite(*store, web.url(u"/page"_s));
        addSite(*store, refused.url());
        addSite(*store, web.url(u"/page?inactive"_s), false);
        changeSettings(*store, [&](Settings &values) {
            values.metricsListen = u"127.0.0.1:0"_s;
            values.metricsFile = metricsFile;
        });
    }
    serve();
    const quint16 port = metricsPort();
    ASSERT_NE(port, 0) << said.toStdString();
    ASSERT_TRUE(serviceSaid(u"UP 1 "_s) && serviceSaid(u"DOWN 2 "_s)) << said.toStdString();

    const HttpAnswer text = httpGet(port, "/metrics");
    EXPECT_EQ(text.status, "HTTP/1.1 200 OK");
    EXPECT_EQ(text.header("Content-Type"), "text/plain; version=0.0.4; charset=utf-8");
    const auto sample = [](const char *site, const QString &url, const char *value) -> QByteArray {
        return QByteArray("probe_success{site=\"") + site + "\",url=\"" + url.toUtf8() + "\"} "
            + value + '\n';
    };
    EXPECT_TRUE(text.body.contains(sample("1", web.url(u"/page"_s), "1"))) << text.body.constData();
    EXPECT_TRUE(text.body.contains(sample("2", refused.url(), "0")));
    EXPECT_FALSE(text.body.contains("site=\"3\"")) << "an inactive site has no series";
    const auto [verdict, told] = promtoolCheck(text.body);
    EXPECT_EQ(verdict, 0) << told.toStdString();
    const HttpAnswer open
        = httpGet(port, "/metrics", "Accept: application/openmetrics-text;version=1.0.0\r\n");
    EXPECT_TRUE(open.body.endsWith("\n# EOF\n"));

    EXPECT_EQ(exchange(port, "POST /metrics HTTP/1.1\r\nContent-Length: 5\r\n\r\nstop!").status,
        "HTTP/1.1 405 Method Not Allowed");
    EXPECT_EQ(httpGet(port, "/api/v1/admin").status, "HTTP/1.1 404 Not Found");
    EXPECT_EQ(exchange(port, "\x80\x81\x82 nonsense\r\n\r\n").status, "HTTP/1.1 400 Bad Request");
    EXPECT_EQ(httpGet(port, "/metrics").body, text.body) << "nothing changed";

    ASSERT_TRUE(waitUntil([&] { return QFile::exists(metricsFile); }));
    QFile written(metricsFile);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const auto [fileVerdict, fileTold] = promtoolCheck(written.readAll());
    EXPECT_EQ(fileVerdict, 0) << fileTold.toStdString();

    const ProgramRun beside = runHeadless({u"--check-now"_s});
    EXPECT_EQ(beside.exitCode, 2) << beside.text();
    EXPECT_TRUE(beside.err.contains(u"Sentrel is already running"_s)) << beside.text();
    serving->terminate();
    ASSERT_TRUE(serviceEnded());
    EXPECT_EQ(serving->exitCode(), 0);
}

// A real Prometheus server, on a port it chose, scrapes the service every
// second and answers probe_success of each site through its query API.
TEST_F(MonitoringTest, APrometheusServerScrapesTheServiceAndFindsEverySite)
{
    const QString program = QStandardPaths::findExecutable(u"prometheus"_s);
    ASSERT_FALSE(program.isEmpty()) << "tools/install-deps installs prometheus";
    HttpServer web;
    ASSERT_TRUE(web.isListening());
    const RefusedPort refused;
    {
        const auto store = openData();
        addSite(*store, web.url(u"/page"_s));
        addSite(*store, refused.url());
        changeSettings(*store, [](Settings &values) { values.metricsListen = u"127.0.0.1:0"_s; });
    }
    serve();
    const quint16 target = metricsPort();
    ASSERT_NE(target, 0) << said.toStdString();

    QFile config(scratch.file(u"prometheus.yml"_s));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write("global:\n  scrape_interval: 1s\n  scrape_timeout: 1s\n"
                 "scrape_configs:\n  - job_name: sentrel\n    static_configs:\n"
                 "      - targets: ['127.0.0.1:"
        + QByteArray::number(target) + "']\n");
    config.close();
    prometheus = start(program,
        {u"--config.file="_s + config.fileName(),
            u"--storage.tsdb.path="_s + scratch.file(u"prometheus-data"_s),
            u"--web.listen-address=127.0.0.1:0"_s},
        environment(false));
    QString log;
    const QRegularExpression listening(u"msg=\"Listening on\" address=127\\.0\\.0\\.1:(\\d+)"_s);
    ASSERT_TRUE(waitUntil(
        [&] {
            log += QString::fromUtf8(prometheus->readAllStandardError());
            return listening.match(log).hasMatch() || prometheus->state() == QProcess::NotRunning;
        },
        programWaitMs));
    const auto api = static_cast<quint16>(listening.match(log).captured(1).toUInt());
    ASSERT_NE(api, 0) << log.toStdString();

    // probe_success by site, as the query API answers it.
    QMap<QString, QString> found;
    const auto query = [&] {
        const HttpAnswer answer = httpGet(api, "/api/v1/query?query=probe_success");
        found.clear();
        const QJsonArray result = QJsonDocument::fromJson(answer.body)[u"data"_s][u"result"_s].toArray();
        for (const QJsonValue &series : result)
            found.insert(series[u"metric"_s][u"site"_s].toString(),
                series[u"value"_s][1].toString());
        return found.size() == 2;
    };
    QElapsedTimer polling;
    polling.start();
    while (!query() && polling.elapsed() < programWaitMs)
        QTest::qWait(250);
    EXPECT_EQ(found, (QMap<QString, QString>{{u"1"_s, u"1"_s}, {u"2"_s, u"0"_s}}))
        << log.toStdString();

    prometheus->terminate();
    EXPECT_TRUE(waitUntil([&] { return prometheus->state() == QProcess::NotRunning; }, programWaitMs));
    serving->terminate();
    EXPECT_TRUE(serviceEnded());
}

// Where a desktop session's notification service answers, the service
// announces a site that goes down as the window does, and its metrics count
// the desktop alert.
TEST_F(MonitoringTest, TheServiceCountsItsDesktopNotifications)
{
    PrivateBus bus;
    ASSERT_TRUE(bus.isRunning()) << bus.error().toStdString();
    FakeNotificationService service(bus.connect(u"service"_s));
    ASSERT_TRUE(service.isRegistered());
    const RefusedPort refused;
    {
        const auto store = openData();
        addSite(*store, refused.url());
        changeSettings(*store, [](Settings &values) {
            values.metricsListen = u"127.0.0.1:0"_s;
            values.desktopNotify = true;
        });
    }
    QProcessEnvironment env = environment(false);
    env.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, bus.address());
    serve(env);
    const quint16 port = metricsPort();
    ASSERT_NE(port, 0) << said.toStdString();
    ASSERT_TRUE(waitUntil([&] { return !service.calls().isEmpty(); }, programWaitMs))
        << said.toStdString();
    EXPECT_EQ(service.calls().constFirst().summary, u"Down: "_s + refused.url());
    // The service's reply to the notification may come after a scrape: a
    // scrape every quarter second until it counts.
    const QByteArray counted = "sentrel_alerts_total{channel=\"desktop\",result=\"sent\"} 1\n";
    QByteArray metrics;
    QElapsedTimer polling;
    polling.start();
    while (!(metrics = httpGet(port, "/metrics").body).contains(counted)
        && polling.elapsed() < programWaitMs)
        QTest::qWait(250);
    EXPECT_TRUE(metrics.contains(counted)) << metrics.constData();
    serving->terminate();
    EXPECT_TRUE(serviceEnded());
    EXPECT_EQ(serving->exitCode(), 0);
}

// --check-now --format nagios: one line, the worst state first, figures after
// the bar, and the plugin's exit codes; UNKNOWN when the check cannot run.
TEST_F(MonitoringTest, CheckNowSpeaksTheMonitoringPluginConvention)
{
    HttpServer web;
    ASSERT_TRUE(web.isListening());
    const RefusedPort refused;
    {
        const auto store = openData();
        addSite(*store, web.url(u"/page"_s));
        addSite(*store, refused.url(u"/failing"_s));
        store->connection().run(u"update sites set downAfter = 3 where idSite = 2"_s);
        addSite(*store, refused.url(u"/down"_s));
    }
    const QStringList plugin{u"--check-now"_s, u"--format"_s, u"nagios"_s};
    const QRegularExpression figures(u"^ \\| 'site_1'=\\d+\\.\\d{3}s;;;0$"_s);

    const ProgramRun critical = runHeadless(plugin);
    EXPECT_EQ(critical.exitCode, 2) << critical.text();
    const QStringList criticalLines = critical.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(criticalLines.size(), 1) << critical.text();
    const QString criticalText = u"SENTREL CRITICAL - 1 down: "_s + refused.url(u"/down"_s)
        + u"; 1 failing: "_s + refused.url(u"/failing"_s);
    ASSERT_TRUE(criticalLines[0].startsWith(criticalText)) << critical.text();
    EXPECT_TRUE(figures.match(criticalLines[0].mid(criticalText.size())).hasMatch()) << critical.text();

    changeSite(*openData(), 3, [](Site &site) { site.active = false; });
    const ProgramRun warning = runHeadless(plugin);
    EXPECT_EQ(warning.exitCode, 1) << warning.text();
    EXPECT_TRUE(warning.out.startsWith(u"SENTREL WARNING - 1 failing: "_s + refused.url(u"/failing"_s) + u" | "_s))
        << warning.text();

    changeSite(*openData(), 2, [](Site &site) { site.active = false; });
    const ProgramRun ok = runHeadless(plugin);
    EXPECT_EQ(ok.exitCode, 0) << ok.text();
    EXPECT_TRUE(ok.out.startsWith(u"SENTREL OK - 1 site up | 'site_1'="_s)) << ok.text();
    const ProgramRun lines = runHeadless({u"--check-now"_s});
    EXPECT_EQ(lines.out, u"UP 1 "_s + web.url(u"/page"_s) + u'\n') << "without --format, as before";

    {
        InstanceLock running(data.path());
        ASSERT_EQ(running.claim(), InstanceLock::Claim::Taken);
        const ProgramRun held = runHeadless(plugin);
        EXPECT_EQ(held.exitCode, 3) << held.text();
        EXPECT_TRUE(held.out.startsWith(u"SENTREL UNKNOWN - Sentrel is already running"_s))
            << held.text();
    }
    const ProgramRun wrong = runHeadless(plugin + QStringList{u"--bogus"_s});
    EXPECT_EQ(wrong.exitCode, 3) << wrong.text();
    EXPECT_TRUE(wrong.out.startsWith(u"SENTREL UNKNOWN - "_s)) << wrong.text();
}

// As a plugin: a recovering site is critical (it counts as down), a slow one
// warns; with this machine offline the pass could not tell, and says so.
TEST_F(MonitoringTest, CheckNowAsAPluginSaysRecoveringSlowAndOffline)
{
    HttpServer web;
    ASSERT_TRUE(web.isListening());
    const RefusedPort refused;
    const RefusedPort refusedCanary;
    {
        const auto store = openData();
        addSite(*store, web.url(u"/slow?ms=1200"_s));
        addSite(*store, web.url(u"/page"_s));
        store->connection().run(u"update sites set slowAfterMs = 1000 where idSite = 1"_s);
        // Site 2 was down: one good check of two makes it recovering.
        store->connection().run(u"update sites set upAfter = 2, status = 0, failure = 1,"
                                " failedChecks = 1, lastChecked = '2026-03-10 09:00:00'"
                                " where idSite = 2"_s);
    }
    const QStringList plugin{u"--check-now"_s, u"--format"_s, u"nagios"_s};

    const ProgramRun critical = runHeadless(plugin);
    EXPECT_EQ(critical.exitCode, 2) << critical.text();
    EXPECT_TRUE(critical.out.startsWith(u"SENTREL CRITICAL - 1 recovering: "_s + web.url(u"/page"_s)
        + u"; 1 slow: "_s + web.url(u"/slow?ms=1200"_s) + u" | "_s))
        << critical.text();

    {
        const auto store = openData();
        addSite(*store, refused.url());
        changeSettings(*store, [&](Settings &values) { values.canaryUrls = refusedCanary.url(); });
    }
    const ProgramRun offline = runHeadless(plugin);
    EXPECT_EQ(offline.exitCode, 3) << offline.text();
    const QStringList lines = offline.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1) << offline.text();
    EXPECT_TRUE(lines[0].startsWith(
        u"SENTREL UNKNOWN - this machine is offline: no canary address answered ("_s))
        << offline.text();
}

// --export-targets: the active sites as file_sd JSON, without credentials.
TEST_F(MonitoringTest, TheActiveSitesGoOutAsFileServiceDiscoveryTargets)
{
    {
        const auto store = openData();
        addSite(*store, u"https://admin:s3cret@shop.example/"_s);
        addSite(*store, u"http://inactive.example/"_s, false);
        addSite(*store, u"http://blog.example/feed?x=\"1\""_s);
    }
    const QJsonArray expected{
        QJsonObject{{u"targets"_s, QJsonArray{u"https://shop.example/"_s}},
            {u"labels"_s, QJsonObject{{u"sentrel_site"_s, u"1"_s}}}},
        QJsonObject{{u"targets"_s, QJsonArray{u"http://blog.example/feed?x=\"1\""_s}},
            {u"labels"_s, QJsonObject{{u"sentrel_site"_s, u"3"_s}}}}};

    const ProgramRun toStdout = runHeadless({u"--export-targets"_s, u"-"_s});
    EXPECT_EQ(toStdout.exitCode, 0) << toStdout.text();
    EXPECT_EQ(QJsonDocument::fromJson(toStdout.out.toUtf8()).array(), expected) << toStdout.text();
    EXPECT_FALSE(toStdout.out.contains(u"s3cret"_s));

    const QString file = scratch.file(u"targets.json"_s);
    const ProgramRun toFile = runHeadless({u"--export-targets"_s, file});
    EXPECT_EQ(toFile.exitCode, 0) << toFile.text();
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(QJsonDocument::fromJson(written.readAll()).array(), expected);

    const ProgramRun nowhere
        = runHeadless({u"--export-targets"_s, scratch.file(u"no/such/dir/targets.json"_s)});
    EXPECT_EQ(nowhere.exitCode, 1) << nowhere.text();
    EXPECT_TRUE(nowhere.err.contains(u"The targets cannot be written"_s)) << nowhere.text();
}

} // namespace
} // namespace sentrel::test
