#pragma once
// What every benchmark program shares: timing a call by its median and
// printing a figure as "name=value unit".

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace sentrel::bench {

using SteadyClock = std::chrono::steady_clock;

inline double millisecondsSince(SteadyClock::time_point start)
{
    return std::chrono::duration<double, std::milli>(SteadyClock::now() - start).count();
}

// Runs the call `warmups` times untimed, then `runs` times timed; answers the
// median duration in milliseconds. `before`, when given, runs untimed before
// every call.
inline double medianMilliseconds(int warmups, int runs, const std::function<void()> &call,
    const std::function<void()> &before = {})
{
    for (int i = 0; i < warmups; ++i) {
        if (before)
            before();
        call();
    }
    std::vector<double> times;
    times.reserve(static_cast<size_t>(runs));
    for (int i = 0; i < runs; ++i) {
        if (before)
            before();
        const auto start = SteadyClock::now();
        call();
        times.push_back(millisecondsSince(start));
    }
    std::sort(times.begin(), times.end());
    const size_t mid = times.size() / 2;
    return times.size() % 2 ? times[mid] : (times[mid - 1] + times[mid]) / 2;
}

// A figure with three significant digits, in plain notation.
inline std::string formatValue(double value)
{
    char text[64];
    const char *format = value >= 100 ? "%.0f"
        : value >= 10                 ? "%.1f"
        : value >= 1                  ? "%.2f"
                                      : "%.3f";
    std::snprintf(text, sizeof text, format, value);
    return text;
}

inline void printFigure(const char *name, double value, const char *unit)
{
    std::printf("%s=%s %s\n", name, formatValue(value).c_str(), unit);
    std::fflush(stdout);
}

} // namespace sentrel::bench
