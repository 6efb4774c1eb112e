#pragma once

#include <QDateTime>
#include <QString>

namespace sentrel {

class CheckEngine;
class Clock;

// The wait after a failure to record or read the checks' data: the checks wait
// waitSeconds from the failure and retry by themselves, whoever reads its
// notice and when. The first failure of a run (until a pass succeeds again)
// goes out as the engine's failed, those after it on the status line only.
class FailureBackOff
{
public:
    static constexpr int waitSeconds = 60;

    FailureBackOff(CheckEngine &engine, const Clock &clock);

    // A failure: the wait starts from it.
    void reportFailure(const QString &message);
    // True while the checks wait; says so on the status line.
    bool backingOff();
    // The data works again, or monitoring starts afresh: a failure after this
    // gets its notice.
    void endBackOff();

private:
    CheckEngine &m_engine;
    const Clock &m_clock;
    QString m_failure; // the failure waited out
    QDateTime m_retryAt;
};

} // namespace sentrel
