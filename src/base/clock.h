#pragma once

#include <QDateTime>

namespace sentrel {

// The one source of "now" for the store and everything that schedules by it.
// Tests use ManualClock to put the time where a case needs it.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual QDateTime nowUtc() const;

    // The clock used when none is injected: the system time.
    static const Clock &system();
};

class ManualClock : public Clock
{
public:
    explicit ManualClock(const QDateTime &startUtc);

    QDateTime nowUtc() const override { return m_now; }
    void setNowUtc(const QDateTime &nowUtc);
    void advanceSeconds(qint64 seconds);

private:
    QDateTime m_now;
};

} // namespace sentrel
