/*
 * Supplies the current time and the time spent suspended, from the system in Clock and from stored
 * values in ManualClock. sleepSeconds() moves both stored values, while setNowUtc() and
 * advanceSeconds() leave the suspended time alone.
 */
#include "base/clock.h"

#include <QtGlobal>

#ifdef Q_OS_LINUX
#include <time.h>
#endif

namespace sentrel {

namespace {

#ifdef Q_OS_LINUX
qint64 clockMs(clockid_t id)
{
    timespec now{};
    if (clock_gettime(id, &now) != 0)
        return 0;
    // The nanoseconds are cut, not rounded: 2 s and 345678901 ns give 2345.
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}
#endif

} // namespace

QDateTime Clock::nowUtc() const
{
    return QDateTime::currentDateTimeUtc();
}

qint64 Clock::suspendedMs() const
{
#ifdef Q_OS_LINUX
    // Read microseconds apart: a sleep shows as seconds.
    const qint64 monotonic = clockMs(CLOCK_MONOTONIC);
    const qint64 boot = clockMs(CLOCK_BOOTTIME);
    // Never negative, even if the boot-time clock could not be read and gave 0.
    return boot > monotonic ? boot - monotonic : 0;
#else
    return 0;
#endif
}

const Clock &Clock::system()
{
    static const Clock clock;
    return clock;
}

ManualClock::ManualClock(const QDateTime &startUtc) : m_now(startUtc.toUTC()) { }

void ManualClock::setNowUtc(const QDateTime &nowUtc)
{
    m_now = nowUtc.toUTC();
}

void ManualClock::advanceSeconds(qint64 seconds)
{
    m_now = m_now.addSecs(seconds);
}

void ManualClock::sleepSeconds(qint64 seconds)
{
    m_now = m_now.addSecs(seconds);
    m_suspendedMs += seconds * 1000;
}

} // namespace sentrel
