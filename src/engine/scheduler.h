#pragma once

#include <QDateTime>
#include <QString>
#include <QTimer>

namespace sentrel {

class CheckEngine;
class FailureBackOff;
class NetworkWatch;
class SleepWatch;
class m;

// Run control: monitoring on and off, and the one-second tick that counts
// down to the next due site and starts a pass when one is due. It starts the
// engine's passes and shows the run states through the engine it serves. The
// tick also notices a sleep (through the clocks), the clock set back (a site
// whose last check lies in the future is then checked counted from now) and
// lets the network watch hold the checks while this machine is offline.
class Scheduler
{
public:
    Scheduler(CheckEngine &engine, m &store, FailureBackOff &backOff, NetworkWatch &network,
        SleepWatch &sleep);

    void startChecking();
    // Monitoring off; a pass under way is the engine's to tell.
    void stopChecking();
    void tmrCheckSitesTick();
    // The next tick counts again from the store.
    void recomputeCountdown() { m_secondsLeft = 0; }
    static QString formatCountdown(qint32 seconds);

    bool isRunning() const { return m_isRunning; }
    qint32 secondsLeft() const { return m_secondsLeft; }
    QTimer &tmrCheckSites() { return m_tmrCheckSites; }

private:
    // The machine slept, or the clock was set back, since the last tick.
    void noticeClockChanges();

    CheckEngine &m_engine;
    m &m_store;
    FailureBackOff &m_backOff;
    NetworkWatch &m_network;
    SleepWatch &m_sleep;
    QDateTime m_lastTick; // UTC, as the clock said at the last tick
    bool m_isRunning = false;
    qint32 m_secondsLeft = 0;
    QTimer m_tmrCheckSites;
};

} // namespace sentrel
