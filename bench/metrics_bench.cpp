// Metrics benchmark: one scrape of GET /metrics over a real socket on
// 127.0.0.1 with 5,000 active sites, after a pass of the real check engine
// over them (a local server answering after 10 ms, a tenth of the sites down,
// the check log on), so that every site has its figures and the process holds
// what monitoring holds.
//
// Figures, printed as "name=value unit":
//   metrics_scrape_5000         the median wall time of one scrape, from the
//                               request to the answer's last byte, the store's
//                               read of the sites included
//   metrics_scrape_rss_over_pass  how far the process's peak resident memory
//                               rose over the pass's peak during the scrapes
//   metrics_scrape_bytes_5000   the size of one answer (no target)
// then "metrics_targets_met=N/M". Targets: a scrape under 20 ms, memory under
// 10 MB over the pass's. The program reports figures, it does not fail on them.
#include "base/clock.h"
#include "bench_pass.h"
#include "bench_run.h"
#include "bench_server.h"
#include "engine/check_engine.h"
#include "metrics/metrics_collector.h"
#include "metrics/metrics_server.h"
#include "store/password_protector.h"
#include "store/sqlite_connection.h"
#include "store/store.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <cstdio>
#include <stdexcept>

using namespace sentrel;
using namespace sentrel::bench;

namespace {

constexpr int siteCount = 5000;
constexpr int downEvery = 10;

void addSites(m &store, const ServerProcess &server)
{
    SqliteConnection &connection = store.connection();
    connection.execute(QStringLiteral("BEGIN"));
    for (int i = 1; i <= siteCount; ++i) {
        const qint16 id = store.addSite();
        const QString path = i % downEvery == 0 ? QStringLiteral("/down/%1").arg(i)
                                                : QStringLiteral("/site/%1").arg(i);
        store.updateSites(id, server.url(path), QStringLiteral("GET"), true, 10, false, QString(),
            QString(), QString());
    }
    connection.execute(QStringLiteral("COMMIT"));
    store.setControl(QStringLiteral("clogs"), true);
}

// One scrape from the event loop: the bytes of the whole answer.
qint64 scrape(quint16 port)
{
    QTcpSocket socket;
    QEventLoop loop;
    qint64 received = 0;
    QObject::connect(&socket, &QTcpSocket::connected, &loop,
        [&] { socket.write("GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"); });
    QObject::connect(&socket, &QTcpSocket::readyRead, &loop,
        [&] { received += socket.readAll().size(); });
    QObject::connect(&socket, &QTcpSocket::disconnected, &loop, &QEventLoop::quit);
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    limit.start(30000);
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    loop.exec();
    received += socket.readAll().size();
    if (limit.isActive() == false || received == 0)
        throw std::runtime_error("the scrape did not end with an answer");
    return received;
}

int run(const QString &directory)
{
    ServerProcess server(QStringLiteral("sentrel-bench-http-server"),
        {QStringLiteral("--delay-ms"), QStringLiteral("10")});
    const PasswordProtector protector(PasswordProtector::generateKey());
    m store(directory, protector, Clock::system());
    addSites(store, server);

    CheckEngine engine(store, newTransferSession());
    metrics::MetricsCollector collector(engine, nullptr);
    timePass(
        engine,
        [&] {
            engine.startChecking();
            engine.tmrCheckSites().stop();
        },
        10 * siteCount / CheckEngine::maxSockets * 10 + 60000);
    const double passPeak = peakRssMegabytes();

    metrics::MetricsServer metricsServer([&] { return collector.snapshot(store); });
    if (!metricsServer.listen(metrics::parseListenAddress(QStringLiteral("127.0.0.1:0"))))
        throw std::runtime_error(metricsServer.errorString().toStdString());
    const auto port = static_cast<quint16>(QUrl(metricsServer.url()).port());
    qint64 bytes = 0;
    const double scrapeMs = medianMilliseconds(2, 9, [&] { bytes = scrape(port); });
    const double overPass = peakRssMegabytes() - passPeak;
    std::fprintf(stderr, "metrics: %d sites, peak RSS %.1f MB after the pass\n", siteCount, passPeak);

    Targets targets;
    targets.measure("metrics_scrape_5000", scrapeMs, 20.0);
    printFigure("metrics_scrape_rss_over_pass", overPass, "MB");
    targets.add(overPass < 10.0);
    printFigure("metrics_scrape_bytes_5000", static_cast<double>(bytes) / (1024.0 * 1024.0), "MB");
    targets.print("metrics");
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication::setApplicationName(QStringLiteral("sentrel-bench-metrics"));
    QCoreApplication app(argc, argv);
    return runInTemporaryDirectory(run);
}
