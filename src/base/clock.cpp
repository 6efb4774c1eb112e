/*
 * Answers the current UTC time from the system, or from a held value that moves only when told to.
 */
#include "base/clock.h"

namespace sentrel {

QDateTime Clock::nowUtc() const
{
    return QDateTime::currentDateTimeUtc();
}

const Clock &Clock::system()
{
    static const Clock clock;
    return clock;
}

ManualClock::ManualClock(const QDateTime &startUtc) : m_now(startUtc.toUTC()) { }

void ManualClock::setNowUtc(const QDateTime &nowUtc)
{
    // Any time zone is accepted; the same instant is kept.
    m_now = nowUtc.toUTC();
}

void ManualClock::advanceSeconds(qint64 seconds)
{
    m_now = m_now.addSecs(seconds);
}

} // namespace sentrel
