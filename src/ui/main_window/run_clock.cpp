/*
 * Shows the time between a stored UTC start and the given clock's present time; the text changes
 * only when showRunTime is called.
 */
#include "ui/main_window/run_clock.h"

#include "base/clock.h"
#include "ui/widgets/control_names.h"

namespace sentrel {

RunClock::RunClock(const Clock &clock, QWidget *parent) : QLabel(parent), m_clock(clock)
{
    nameControls({{this, "lClock"}});
    setAlignment(Qt::AlignCenter);
    setAccessibleDescription(QStringLiteral("How long monitoring has run"));
}

void RunClock::restart()
{
    m_startTime = m_clock.nowUtc();
}

void RunClock::showRunTime()
{
    const qint64 n = m_startTime.secsTo(m_clock.nowUtc());
    auto lastDigits = [](qint64 value, int digits) {
        // Pads, then keeps the rightmost digits: 7 becomes "0007" and then "07", while 1000 hours
        // wrap to "000".
        return QString(QStringLiteral("000") + QString::number(value)).right(digits);
    };
    setText(QStringLiteral("Run Time: ") + lastDigits(n / 3600, 3) + QLatin1Char(':')
        + lastDigits((n / 60) % 60, 2) + QLatin1Char(':') + lastDigits(n % 60, 2));
}

} // namespace sentrel
