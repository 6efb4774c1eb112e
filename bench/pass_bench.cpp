// Check-pass benchmark: 500 active sites on a local server that answers every
// request after 50 ms, checked in one full pass by the real engine, headless,
// with the check log on. The store lives in a temporary program directory on
// the ordinary file system, so every commit is synced as it is in use.
//
// Figures, printed as "name=value unit":
//   pass_wall            from startChecking() to passFinished
//   pass_ideal           ceil(500 / 5 slots) x 50 ms, what five slots could do at best
//   pass_cpu_share       CPU time of the whole process (user + system, all threads)
//                        during the pass, as a share of its wall time
//   pass_longest_stall   the longest the event loop was kept from handling events:
//                        the longest single event delivery on the main thread
//   pass_peak_rss        the process's peak resident set size
//   pass_idle_cpu_share  with --idle only: CPU share over 30 s of monitoring after
//                        the pass, every site just checked and next due in ten minutes
// With --ignore-mode the server answers each request with an 18 KB page whose
// time stamp, form token and visitor count change every time (stamped_page.h),
// and every site compares in ignore mode with the three patterns that leave
// those out, against a reference with other stamps: every site must come up.
// The figures are printed with the prefix "pass_ignore" instead of "pass",
// and pass_ignore_compare_us adds what judging one such page against the
// reference costs alone, outside the pass (the median of many, one thread).
// With --stamped-exact the same changing pages are checked in exact mode, no
// reference stored, so each site's first page becomes its reference and is
// up: the pass of the larger pages without the work of ignore mode (it writes
// the reference once more per site). Its figures have the prefix
// "pass_stamped_exact".
// then "pass_targets_met=N/M", and last "pass_ratio=<wall / ideal>".
// Targets: ratio at most 1.15, CPU share under 15 %, longest stall under 50 ms,
// peak RSS under 60 MB, and with --idle an idle CPU share under 0.5 % with no
// pass started. The program reports figures, it does not fail on them.
//
// The directory is made under QDir::tempPath() (TMPDIR): on tmpfs the syncs
// cost nothing and the figures flatter the program.
#include "base/clock.h"
#include "base/page_comparison.h"
#include "bench_figures.h"
#include "bench_pass.h"
#include "bench_run.h"
#include "bench_server.h"
#include "bench_stall.h"
#include "engine/check_engine.h"
#include "stamped_page.h"
#include "store/password_protector.h"
#include "store/sqlite_connection.h"
#include "store/store.h"
#include "store/store_error.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

using namespace sentrel;

namespace {

constexpr int siteCount = 500;
constexpr int answerDelayMs = 50;
constexpr qint16 siteIntervalMinutes = 10;
constexpr int idleSeconds = 30;
// A pass that has not finished by then has gone wrong.
constexpr int passLimitMs = 120000;

using namespace sentrel::bench;

double millisecondsBetween(SteadyClock::time_point from, SteadyClock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

using StallWatchingApplication = StallWatching<QCoreApplication>;

// The sites, as a user would have entered them: active, GET, checked every ten
// minutes, each on its own path of the server.
void addSites(m &store, quint16 port)
{
    SqliteConnection &connection = store.connection();
    connection.execute(QStringLiteral("BEGIN"));
    for (int i = 1; i <= siteCount; ++i) {
        const qint16 id = store.addSite();
        store.updateSites(id, QStringLiteral("http://127.0.0.1:%1/site/%2").arg(port).arg(i),
            QStringLiteral("GET"), true, siteIntervalMinutes, false, QString(), QString(),
            QString());
    }
    connection.execute(QStringLiteral("COMMIT"));
    store.setControl(QStringLiteral("clogs"), true);
}

// Every site compares in ignore mode against a page of the stamped kind whose
// stamps no answer of the server has.
void compareIgnoringStamps(m &store)
{
    SqliteConnection &connection = store.connection();
    connection.execute(QStringLiteral("BEGIN"));
    const QString reference = QString::fromUtf8(stampedPage(-1));
    for (Site site : store.sites()) {
        site.compare = {CompareMode::Ignore, stampedPatterns(), false};
        store.saveSite(site);
        store.updateContentCompare(site.id, reference);
    }
    connection.execute(QStringLiteral("COMMIT"));
}

qint64 count(m &store, const QString &sql)
{
    SqliteStatement statement = store.connection().prepare(sql);
    return statement.next() ? statement.integer(0) : -1;
}

// The pages a pass is checked with and how they are compared.
enum class Pages { Plain, StampedIgnored, StampedExact };

// Microseconds to judge one stamped page against a reference with other
// stamps, by the rule ignore mode uses in the pass.
double compareMicroseconds()
{
    const PageComparison comparison({CompareMode::Ignore, stampedPatterns(), false});
    const QString reference = QString::fromUtf8(stampedPage(-1));
    const QString page = QString::fromUtf8(stampedPage(1));
    bool up = true;
    const double ms = medianMilliseconds(20, 201, [&] {
        for (int i = 0; i < 10; ++i)
            up = comparison.judge(reference, page, 200).up && up;
    });
    if (!up)
        throw std::runtime_error("a stamped page was found down by its comparison");
    return ms * 100.0;
}

int run(StallWatchingApplication &app, const QString &directory, bool idle, Pages pages)
{
    const bool ignoreMode = pages == Pages::StampedIgnored;
    QStringList serverArguments{QStringLiteral("--delay-ms"), QString::number(answerDelayMs)};
    if (pages != Pages::Plain)
        serverArguments << QStringLiteral("--stamped");
    ServerProcess server(QStringLiteral("sentrel-bench-http-server"), serverArguments);
    const PasswordProtector protector(PasswordProtector::generateKey());
    m store(directory, protector, Clock::system());
    addSites(store, server.port());
    if (ignoreMode)
        compareIgnoringStamps(store);
    const std::string prefix = ignoreMode ? "pass_ignore"
        : pages == Pages::StampedExact    ? "pass_stamped_exact"
                                          : "pass";
    const auto figure = [&prefix](const char *name, double value, const char *unit) {
        printFigure((prefix + name).c_str(), value, unit);
    };

    CheckEngine engine(store, newTransferSession());
    QString failure;
    int passes = 0;
    QEventLoop loop;
    QObject::connect(&engine, &CheckEngine::failed, &loop, [&](const QString &message) {
        if (failure.isEmpty())
            failure = message;
    });
    QObject::connect(&engine, &CheckEngine::passFinished, &loop, [&] {
        ++passes;
        loop.quit();
    });
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, [&] {
        failure = QStringLiteral("the pass did not finish within %1 s").arg(passLimitMs / 1000);
        loop.quit();
    });

    // The pass, started from the event loop like a click on Start would.
    SteadyClock::time_point passStart;
    double cpuStart = 0;
    QTimer::singleShot(0, &loop, [&] {
        app.startWatching();
        cpuStart = processCpuMilliseconds();
        passStart = SteadyClock::now();
        engine.startChecking();
        // Only this one pass is measured: the tick must not start another.
        engine.tmrCheckSites().stop();
    });
    limit.start(passLimitMs);
    loop.exec();
    const auto passEnd = SteadyClock::now();
    const double cpuPass = processCpuMilliseconds() - cpuStart;
    const double longestStall = app.stopWatching();
    limit.stop();
    if (!failure.isEmpty())
        throw std::runtime_error("pass failed: " + failure.toStdString());

    const double wall = millisecondsBetween(passStart, passEnd);
    const int slots = CheckEngine::maxSockets;
    const double ideal = static_cast<double>((siteCount + slots - 1) / slots * answerDelayMs);
    const double ratio = wall / ideal;
    const double cpuShare = 100.0 * cpuPass / wall;

    // Every site checked once: one log row each, and up (the first page seen
    // becomes a site's reference).
    const qint64 logged = count(store, QStringLiteral("select count(*) from log"));
    const qint64 checked = count(store, QStringLiteral("select count(distinct idSite) from log"));
    const qint64 up = count(store, QStringLiteral("select count(*) from sites where status"));
    std::fprintf(stderr, "pass: %d sites, %lld checked, %lld up, %lld log rows\n", siteCount,
        static_cast<long long>(checked), static_cast<long long>(up),
        static_cast<long long>(logged));
    if (logged != siteCount || checked != siteCount)
        throw std::runtime_error("the pass did not check every site once");
    if (pages != Pages::Plain && up != siteCount)
        throw std::runtime_error("a stamped page was found down");

    figure("_wall", wall, "ms");
    figure("_ideal", ideal, "ms");
    figure("_cpu_share", cpuShare, "%");
    figure("_longest_stall", longestStall, "ms");

    Targets targets;
    targets.add(ratio <= 1.15);
    targets.add(cpuShare < 15.0);
    targets.add(longestStall < 50.0);

    if (idle) {
        // Monitoring goes on as after any pass: the tick counts down to the next
        // due site, ten minutes away, so nothing is checked in the window.
        int ticks = 0;
        const QMetaObject::Connection counting = QObject::connect(
            &engine, &CheckEngine::statusText, &loop, [&](const QString &) { ++ticks; });
        engine.tmrCheckSites().start();
        QTimer::singleShot(idleSeconds * 1000, &loop, &QEventLoop::quit);
        const double idleCpuStart = processCpuMilliseconds();
        const auto idleStart = SteadyClock::now();
        loop.exec();
        const double idleCpu = processCpuMilliseconds() - idleCpuStart;
        const double idleWall = millisecondsBetween(idleStart, SteadyClock::now());
        QObject::disconnect(counting);
        std::fprintf(
            stderr, "idle: %d countdown ticks, next check in %d s\n", ticks, engine.secondsLeft());
        engine.stopChecking();
        if (!failure.isEmpty())
            throw std::runtime_error("monitoring failed: " + failure.toStdString());
        if (passes != 1)
            std::fprintf(stderr, "idle: %d more passes ran while nothing was due\n", passes - 1);
        const double idleShare = 100.0 * idleCpu / idleWall;
        figure("_idle_cpu_share", idleShare, "%");
        targets.add(idleShare < 0.5 && passes == 1);
    }

    const double peakRss = peakRssMegabytes();
    figure("_peak_rss", peakRss, "MB");
    targets.add(peakRss < 60.0);

    if (ignoreMode)
        figure("_compare_us", compareMicroseconds(), "us");

    targets.print(prefix.c_str());
    std::printf("%s_ratio=%.3f\n", prefix.c_str(), ratio);
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication::setApplicationName(QStringLiteral("sentrel-bench-pass"));
    StallWatchingApplication app(argc, argv);
    bool idle = false;
    Pages pages = Pages::Plain;
    const QStringList arguments = QCoreApplication::arguments();
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments.at(i) == QLatin1String("--idle")) {
            idle = true;
        } else if (arguments.at(i) == QLatin1String("--ignore-mode")) {
            pages = Pages::StampedIgnored;
        } else if (arguments.at(i) == QLatin1String("--stamped-exact")) {
            pages = Pages::StampedExact;
        } else {
            std::fprintf(stderr, "usage: %s [--idle] [--ignore-mode | --stamped-exact]\n", argv[0]);
            return 2;
        }
    }
    return runInTemporaryDirectory(
        [&](const QString &directory) { return run(app, directory, idle, pages); });
}
