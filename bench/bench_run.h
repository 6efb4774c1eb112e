#pragma once
// The frame every benchmark program runs in: a fresh temporary program
// directory, failures reported on stderr, and the count of targets met.

#include "bench_figures.h"
#include "store/store_error.h"

#include <QString>
#include <QTemporaryDir>

#include <cstdio>
#include <exception>
#include <functional>

namespace sentrel::bench {

// Counts the figures that met their targets and prints "<prefix>_targets_met=N/M".
class Targets
{
public:
    void add(bool met)
    {
        ++m_total;
        m_met += met ? 1 : 0;
    }
    // Prints a time in milliseconds as a figure and counts it against its limit.
    void measure(const char *name, double milliseconds, double limit)
    {
        printFigure(name, milliseconds, "ms");
        add(milliseconds < limit);
    }
    void print(const char *prefix) const
    {
        std::printf("%s_targets_met=%d/%d\n", prefix, m_met, m_total);
        std::fflush(stdout);
    }

private:
    int m_met = 0;
    int m_total = 0;
};

// Runs the benchmark in a temporary program directory; answers its exit code,
// 1 with the reason on stderr when it failed.
inline int runInTemporaryDirectory(const std::function<int(const QString &directory)> &run)
{
    QTemporaryDir directory;
    if (!directory.isValid()) {
        std::fprintf(stderr, "Cannot make a temporary program directory: %s\n",
            qPrintable(directory.errorString()));
        return 1;
    }
    try {
        return run(directory.path());
    } catch (const StoreError &error) {
        std::fprintf(stderr, "Store error %d: %s\n", error.code(), qPrintable(error.message()));
    } catch (const std::exception &error) {
        std::fprintf(stderr, "Error: %s\n", error.what());
    }
    return 1;
}

} // namespace sentrel::bench
