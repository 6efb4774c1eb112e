// Run control: monitoring on and off, the run state, and the one-second tick
// that counts down to the next due site and starts a pass when one is due.
#include "engine/scheduler.h"

#include "base/clock.h"
#include "engine/check_engine.h"
#include "engine/failure_back_off.h"
#include "engine/network_watch.h"
#include "engine/sleep_watch.h"
#include "store/store.h"

namespace sentrel {

Scheduler::Scheduler(CheckEngine &engine, m &store, FailureBackOff &backOff, NetworkWatch &network,
    SleepWatch &sleep)
    : m_engine(engine), m_store(store), m_backOff(backOff), m_network(network), m_sleep(sleep)
{
    m_tmrCheckSites.setInterval(1000);
}

void Scheduler::startChecking()
{
    if (m_isRunning)
        return;
    Q_EMIT m_engine.statusText(QStringLiteral("Running."));
    m_tmrCheckSites.start();
    Q_EMIT m_engine.runTimeRestarted();
    m_isRunning = true;
    m_network.reset();
    // Start's pass checks every site, wherever the clock has gone meanwhile.
    m_lastTick = m_store.clock().nowUtc();
    m_engine.checkSites(1);
}

void Scheduler::stopChecking()
{
    m_engine.indicators(RunState::pause);
    m_isRunning = false;
    m_engine.indicators(RunState::stop);
    m_tmrCheckSites.stop();
    m_backOff.endBackOff(); // the next Start begins afresh, a failure then gets its notice
    m_network.reset(); // nor does it wait for the network any more
    Q_EMIT m_engine.statusText(QStringLiteral("Stopped."));
}

void Scheduler::noticeClockChanges()
{
    m_sleep.look();
    const QDateTime now = m_store.clock().nowUtc();
    if (m_isRunning && m_lastTick.isValid() && now < m_lastTick) {
        // Set back: the sites checked "later" are due once their interval
        // has run out counted from now, and the count starts again.
        m_store.clockSetBack();
        m_secondsLeft = 0;
    }
    m_lastTick = now;
}

void Scheduler::tmrCheckSitesTick()
{
    // Nothing runs while the checks wait after a failure.
    if (m_backOff.backingOff())
        return;
    noticeClockChanges();
    // Nor while this machine is offline, asleep or waiting for its network.
    m_network.tick();
    if (m_network.holdsChecks())
        return;
    m_secondsLeft = m_secondsLeft - 1;
    if (m_secondsLeft < 0) {
        // A site without a time of its last check counts as due at once.
        m_secondsLeft = m_store.getMinWaitTime().at(4).toInt();
    }
    if (m_secondsLeft > 0) {
        if (!m_engine.isChecking())
            Q_EMIT m_engine.statusText(
                QStringLiteral("Time Until Next Check: ") + formatCountdown(m_secondsLeft));
    } else if (!m_engine.isChecking() && m_isRunning) {
        m_engine.checkSites(0);
    }
}

QString Scheduler::formatCountdown(qint32 seconds)
{
    const qint32 hours = seconds / 3600;
    const qint32 minutes = (seconds - hours * 3600) / 60;
    const qint32 rest = seconds - hours * 3600 - minutes * 60;
    auto twoDigits = [](qint32 value) {
        return QString(QStringLiteral("00") + QString::number(value)).right(2);
    };
    return twoDigits(hours) + QLatin1Char(':') + twoDigits(minutes) + QLatin1Char(':')
        + twoDigits(rest);
}

} // namespace sentrel
