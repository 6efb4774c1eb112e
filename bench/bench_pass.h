#pragma once
// What the pass benchmarks share: the process's CPU time and peak memory, and
// one check pass of an engine run from the event loop and timed.

#include "bench_figures.h"
#include "engine/check_engine.h"

#include <QEventLoop>
#include <QObject>
#include <QString>
#include <QTimer>

#include <sys/resource.h>

#include <functional>
#include <stdexcept>

namespace sentrel::bench {

// User plus system CPU time of the whole process (all threads), in milliseconds.
inline double processCpuMilliseconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto ms = [](const timeval &time) {
        return static_cast<double>(time.tv_sec) * 1000.0
            + static_cast<double>(time.tv_usec) / 1000.0;
    };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

inline double peakRssMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

struct PassCost
{
    double wallMs = 0;
    double cpuMs = 0;
};

// Runs start() from the event loop and waits for the engine's passFinished;
// answers the pass's wall and CPU time. A failure the engine reports, or a
// pass that outlasts limitMs, raises std::runtime_error.
inline PassCost timePass(CheckEngine &engine, const std::function<void()> &start, int limitMs)
{
    QEventLoop loop;
    QString failure;
    const auto failed
        = QObject::connect(&engine, &CheckEngine::failed, &loop, [&](const QString &message) {
              if (failure.isEmpty())
                  failure = message;
          });
    QObject::connect(&engine, &CheckEngine::passFinished, &loop, &QEventLoop::quit);
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, [&] {
        failure = QStringLiteral("the pass did not finish within %1 s").arg(limitMs / 1000);
        loop.quit();
    });
    PassCost cost;
    SteadyClock::time_point begin;
    QTimer::singleShot(0, &loop, [&] {
        cost.cpuMs = processCpuMilliseconds();
        begin = SteadyClock::now();
        start();
    });
    limit.start(limitMs);
    loop.exec();
    cost.wallMs = millisecondsSince(begin);
    cost.cpuMs = processCpuMilliseconds() - cost.cpuMs;
    QObject::disconnect(failed);
    if (!failure.isEmpty())
        throw std::runtime_error("pass failed: " + failure.toStdString());
    return cost;
}

// The pass that sets every reference (monitoring started as by a click on
// Start, its tick stopped so that no other pass begins), then a second pass
// over every active site, as monitoring runs day by day; answers the costs of both.
struct ReferenceAndSteadyPass
{
    PassCost reference;
    PassCost steady;
};

inline ReferenceAndSteadyPass timeReferenceAndSteadyPass(CheckEngine &engine, int limitMs)
{
    ReferenceAndSteadyPass costs;
    costs.reference = timePass(
        engine,
        [&] {
            engine.startChecking();
            engine.tmrCheckSites().stop();
        },
        limitMs);
    costs.steady = timePass(
        engine, [&] { engine.checkSites(1); }, limitMs);
    engine.stopChecking();
    return costs;
}

} // namespace sentrel::bench
