/*
 * Two sources tell of a sleep and share one baseline, m_lastSuspendedMs: the bus signal resets it
 * on waking, and look() measures the suspended time gained since it.
 */
#include "engine/sleep_watch.h"

#include "base/clock.h"

namespace sentrel {

SleepWatch::SleepWatch(const Clock &clock, QObject *parent)
    : QObject(parent), m_clock(clock), m_lastSuspendedMs(clock.suspendedMs())
{
}

void SleepWatch::listen(const QDBusConnection &bus)
{
    if (!bus.isConnected())
        return;
    QDBusConnection(bus).connect(logindService, logindPath, logindInterface,
        QStringLiteral("PrepareForSleep"), this, SLOT(onPrepareForSleep(bool)));
}

void SleepWatch::look()
{
    const qint64 suspended = m_clock.suspendedMs();
    const bool slept = suspended - m_lastSuspendedMs > sleptAfterMs;
    // The baseline moves even when no wake is told, so several short suspends in separate
    // intervals do not add up to a sleep.
    m_lastSuspendedMs = suspended;
    if (slept)
        Q_EMIT wokeUp();
}

// Measures from the caller's own reading and leaves the baseline alone, so asking does not use up
// a wake that look() has yet to tell.
bool SleepWatch::sleptSince(qint64 suspendedMs) const
{
    return m_clock.suspendedMs() - suspendedMs > sleptAfterMs;
}

void SleepWatch::onPrepareForSleep(bool start)
{
    if (start) {
        Q_EMIT goingToSleep();
        return;
    }
    // The sleep is told: the next look at the clocks does not tell it again.
    m_lastSuspendedMs = m_clock.suspendedMs();
    Q_EMIT wokeUp();
}

} // namespace sentrel
