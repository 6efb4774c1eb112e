// Realistic check-pass benchmark: N active sites (500 unless --sites says
// otherwise) on a local server that answers with 50 kB pages and about 600
// bytes of response headers; a tenth of the sites are down (their server
// closes the connection without an answer). The check log is on and no alert is sent. The first
// pass sets every reference; the second, a steady pass as monitoring runs day by day, is measured.
// The store lives in a temporary program directory on the ordinary file system, so every commit is
// synced as it is in use.
//
// Figures, printed as "name=value unit":
//   pass_real_cpu_per_check    CPU time of the whole process (user + system,
//                              all threads) in the steady pass, per site checked
//   pass_real_peak_rss_N       the process's peak resident set size over both
//                              passes, N the number of sites
// then "pass_real_targets_met=N/M". Targets: CPU per check under 1.0 ms, peak
// RSS under 100 MB (for 5,000 sites as for fewer). The program reports
// figures, it does not fail on them.
#include "base/clock.h"
#include "bench_pass.h"
#include "bench_run.h"
#include "bench_server.h"
#include "engine/check_engine.h"
#include "store/password_protector.h"
#include "store/sqlite_connection.h"
#include "store/store.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <stdexcept>
#include <string>

using namespace sentrel;
using namespace sentrel::bench;

namespace {

constexpr int pageBytes = 50 * 1024;
// With the status line and the headers every answer has, about 600 bytes.
constexpr int extraHeaderBytes = 500;
constexpr qint16 siteIntervalMinutes = 10;
constexpr int downEvery = 10;

// Five slots at 50 ms an answer check 100 sites a second; a larger pass is
// answered faster, so that it stays short.
int answerDelayMs(int sites)
{
    return sites <= 1000 ? 50 : 10;
}

void addSites(m &store, const ServerProcess &server, int sites)
{
    SqliteConnection &connection = store.connection();
    connection.execute(QStringLiteral("BEGIN"));
    for (int i = 1; i <= sites; ++i) {
        const qint16 id = store.addSite();
        const QString path = i % downEvery == 0 ? QStringLiteral("/down/%1").arg(i)
                                                : QStringLiteral("/site/%1").arg(i);
        store.updateSites(id, server.url(path), QStringLiteral("GET"), true, siteIntervalMinutes,
            false, QString(), QString(), QString());
    }
    connection.execute(QStringLiteral("COMMIT"));
    store.setControl(QStringLiteral("clogs"), true);
}

qint64 count(m &store, const QString &sql)
{
    SqliteStatement statement = store.connection().prepare(sql);
    return statement.next() ? statement.integer(0) : -1;
}

int run(const QString &directory, int sites)
{
    ServerProcess server(QStringLiteral("sentrel-bench-http-server"),
        {QStringLiteral("--delay-ms"), QString::number(answerDelayMs(sites)),
            QStringLiteral("--page-bytes"), QString::number(pageBytes),
            QStringLiteral("--header-bytes"), QString::number(extraHeaderBytes)});
    const PasswordProtector protector(PasswordProtector::generateKey());
    m store(directory, protector, Clock::system());
    addSites(store, server, sites);

    CheckEngine engine(store, newTransferSession());
    // Each pass may take its answers' time ten times over.
    const int limitMs = 10 * sites / CheckEngine::maxSockets * answerDelayMs(sites) + 60000;
    const auto [first, steady] = timeReferenceAndSteadyPass(engine, limitMs);

    const qint64 logged = count(store, QStringLiteral("select count(*) from log"));
    const qint64 up = count(store, QStringLiteral("select count(*) from sites where status"));
    std::fprintf(stderr,
        "pass_real: %d sites, %lld log rows, %lld up; reference pass %.0f ms wall, %.0f ms CPU; "
        "steady pass %.0f ms wall, %.0f ms CPU\n",
        sites, static_cast<long long>(logged), static_cast<long long>(up), first.wallMs,
        first.cpuMs, steady.wallMs, steady.cpuMs);
    const qint64 expectedUp = sites - sites / downEvery;
    if (logged != 2LL * sites || up != expectedUp)
        throw std::runtime_error("the passes did not check every site twice as expected");

    Targets targets;
    // The 500-site pass gives the CPU figure; a larger one names its size.
    const double perCheck = steady.cpuMs / sites;
    const std::string cpuName = std::string("pass_real_cpu_per_check")
        + (sites == 500 ? "" : "_" + std::to_string(sites));
    printFigure(cpuName.c_str(), perCheck, "ms");
    targets.add(perCheck < 1.0);
    const double peakRss = peakRssMegabytes();
    const std::string rssName = "pass_real_peak_rss_" + std::to_string(sites);
    printFigure(rssName.c_str(), peakRss, "MB");
    targets.add(peakRss < 100.0);
    targets.print("pass_real");
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication::setApplicationName(QStringLiteral("sentrel-bench-pass-real"));
    QCoreApplication app(argc, argv);
    int sites = 500;
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() == 3 && arguments.at(1) == QLatin1String("--sites")) {
        bool ok = false;
        sites = arguments.at(2).toInt(&ok);
        if (!ok || sites < 10 || sites > m::maxId) {
            std::fprintf(stderr, "--sites wants a number from 10 to %d\n", m::maxId);
            return 2;
        }
    } else if (arguments.size() != 1) {
        std::fprintf(stderr, "usage: %s [--sites N]\n", argv[0]);
        return 2;
    }
    return runInTemporaryDirectory([&](const QString &directory) { return run(directory, sites); });
}
