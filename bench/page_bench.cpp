// Large-page benchmark: one check pass of the real engine over three sites whose
// pages are 1 GiB each, served by the test HTTP server in its own process:
// one with its Content-Length, one without a length (the body ends when the
// connection closes), and one gzip body of 1 GiB of zeros (about 1 MB on the
// wire). Every check must fail with "11:The page is larger than 16 MB", and the
// program must not hold the pages while it reads them.
//
// Figures, printed as "name=value unit":
//   page_1gib_wall      from startChecking() to passFinished
//   page_1gib_peak_rss  the process's peak resident set size
// then "page_targets_met=N/M". Target: peak RSS under 100 MB. The program
// reports figures, it does not fail on them.
#include "base/clock.h"
#include "bench_figures.h"
#include "bench_run.h"
#include "bench_server.h"
#include "engine/check_engine.h"
#include "store/password_protector.h"
#include "store/sqlite_connection.h"
#include "store/store.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QStringList>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>
#include <stdexcept>

using namespace sentrel;
using namespace sentrel::bench;

namespace {

constexpr qint64 pageBytes = 1024LL * 1024 * 1024;
constexpr double peakRssTargetMegabytes = 100.0;
// A pass that has not finished by then has gone wrong.
constexpr int passLimitMs = 300000;

double peakRssMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

int run(const QString &directory)
{
    // The test HTTP server with all its routes.
    ServerProcess server(
        QStringLiteral("sentrel-bench-page-server"), {QStringLiteral("--all-routes")});
    const PasswordProtector protector(PasswordProtector::generateKey());
    m store(directory, protector, Clock::system());
    const QString bytes = QString::number(pageBytes);
    const QStringList paths{QStringLiteral("/big?bytes=") + bytes,
        QStringLiteral("/big?length=none&bytes=") + bytes,
        QStringLiteral("/encoded?coding=gzip&zeros=1&bytes=") + bytes};
    for (const QString &path : paths) {
        const qint16 id = store.addSite();
        store.updateSites(id, server.url(path), QStringLiteral("GET"), true, 10, false, QString(),
            QString(), QString());
    }
    store.setControl(QStringLiteral("timeout"), 180);

    CheckEngine engine(store, newTransferSession());
    QString failure;
    QEventLoop loop;
    QObject::connect(
        &engine, &CheckEngine::failed, &loop, [&](const QString &message) { failure = message; });
    QObject::connect(&engine, &CheckEngine::passFinished, &loop, &QEventLoop::quit);
    QTimer::singleShot(passLimitMs, &loop, [&] {
        failure = QStringLiteral("the pass did not finish in time");
        loop.quit();
    });
    const auto start = SteadyClock::now();
    QTimer::singleShot(0, &loop, [&] {
        engine.startChecking();
        engine.tmrCheckSites().stop();
    });
    loop.exec();
    const double wall = millisecondsSince(start);
    if (!failure.isEmpty())
        throw std::runtime_error("pass failed: " + failure.toStdString());

    SqliteStatement checks = store.connection().prepare(
        QStringLiteral("select count(*) from log where not status and content = ?"),
        {QStringLiteral("11:The page is larger than 16 MB")});
    const qint64 refused = checks.next() ? checks.integer(0) : 0;
    if (refused != 3)
        throw std::runtime_error("not every 1 GiB page was refused as larger than 16 MB");

    printFigure("page_1gib_wall", wall, "ms");
    const double peakRss = peakRssMegabytes();
    printFigure("page_1gib_peak_rss", peakRss, "MB");
    Targets targets;
    targets.add(peakRss < peakRssTargetMegabytes);
    targets.print("page");
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return runInTemporaryDirectory(run);
}
