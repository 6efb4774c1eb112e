#pragma once

#include <QDateTime>

namespace sentrel {

// The one source of "now" for the store and everything that schedules by it,
// and of how long the machine has slept. Tests use ManualClock to put the time
// where a case needs it, to set it back and forward as a user does, and to let
// the machine sleep.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual QDateTime nowUtc() const;
    // The milliseconds the machine has spent suspended since it started: the
    // boot-time clock, which counts a suspend, less the monotonic clock, which
    // does not. It grows only across a sleep; 0 where the system has no such
    // clocks.
    virtual qint64 suspendedMs() const;

    // The clock used when none is injected: the system time.
    static const Clock &system();
};

class ManualClock : public Clock
{
public:
    explicit ManualClock(const QDateTime &startUtc);

    QDateTime nowUtc() const override { return m_now; }
    qint64 suspendedMs() const override { return m_suspendedMs; }
    // Sets the time, as a user or the network's time service sets the clock.
    void setNowUtc(const QDateTime &nowUtc);
    // Time passes while the machine runs.
    void advanceSeconds(qint64 seconds);
    // The machine sleeps for seconds: the time passes, and so does the time
    // spent suspended.
    void sleepSeconds(qint64 seconds);

private:
    QDateTime m_now;
    qint64 m_suspendedMs = 0;
};

} // namespace sentrel
