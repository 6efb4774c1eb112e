// Run control: monitoring on and off, the run state, and the one-second tick
// that counts down to the next due site and starts a pass when one is due.
#include "engine/check_engine.h"

#include "store/store.h"

namespace sentrel {

void CheckEngine::startChecking()
{
    if (m_isRunning)
        return;
    Q_EMIT statusText(QStringLiteral("Running."));
    m_tmrCheckSites.start();
    Q_EMIT runTimeRestarted();
    m_isRunning = true;
    checkSites(1);
}

void CheckEngine::stopChecking()
{
    indicators(RunState::pause);
    m_isRunning = false;
    indicators(RunState::stop);
    m_tmrCheckSites.stop();
    endBackOff(); // the next Start begins afresh, a failure then gets its notice
    Q_EMIT statusText(QStringLiteral("Stopped."));
    // A pass under way notices at once rather than at its next event.
    pumpSoon();
}

void CheckEngine::indicators(RunState state)
{
    Q_EMIT runStateChanged(state);
}

void CheckEngine::tmrCheckSitesTick()
{
    // Nothing runs while the checks wait after a failure.
    if (backingOff())
        return;
    m_secondsLeft = m_secondsLeft - 1;
    if (m_secondsLeft < 0) {
        // A site without a time of its last check counts as due at once.
        m_secondsLeft = m_store.getMinWaitTime().at(4).toInt();
    }
    if (m_secondsLeft > 0) {
        if (!m_isChecking)
            Q_EMIT statusText(
                QStringLiteral("Time Until Next Check: ") + formatCountdown(m_secondsLeft));
    } else if (!m_isChecking && m_isRunning) {
        checkSites(0);
    }
}

QString CheckEngine::formatCountdown(qint32 seconds)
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
