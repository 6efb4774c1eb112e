#include "engine/failure_back_off.h"

#include "base/clock.h"
#include "engine/check_engine.h"
#include "engine/scheduler.h"

namespace sentrel {

FailureBackOff::FailureBackOff(CheckEngine &engine, const Clock &clock)
    : m_engine(engine), m_clock(clock)
{
}

void FailureBackOff::reportFailure(const QString &message)
{
    // The checks wait from the failure on, whoever reads its notice and when:
    // nothing the receiver does holds them up.
    const bool firstOfARun = m_failure.isEmpty();
    m_failure = message;
    m_retryAt = m_clock.nowUtc().addSecs(waitSeconds);
    backingOff();
    // Failures after the first, until a pass succeeds again, show on the status line only.
    if (firstOfARun)
        Q_EMIT m_engine.failed(message);
}

bool FailureBackOff::backingOff()
{
    if (!m_retryAt.isValid())
        return false;
    const qint64 wait = m_clock.nowUtc().secsTo(m_retryAt);
    if (wait <= 0)
        return false;
    if (!m_engine.isChecking())
        Q_EMIT m_engine.statusText(
            QStringLiteral("Store error, next check in %1: %2")
                .arg(Scheduler::formatCountdown(static_cast<qint32>(wait)), m_failure));
    return true;
}

void FailureBackOff::endBackOff()
{
    m_failure.clear();
    m_retryAt = QDateTime();
}

} // namespace sentrel
