// The status line, the run-time clock, the lights and the window's timers.
#include "ui/main_window/main_window.h"

#include "base/clock.h"
#include "engine/check_engine.h"
#include "report/report_timer.h"

#include <QFrame>
#include <QLabel>

namespace sentrel {

bool master::showStatus(const QString &strStatus)
{
    // The line shows as much as fits; the tool tip holds the whole text.
    // Painted once an event-loop turn, whatever the number of texts the turn set.
    m_lStatus->setText(strStatus);
    m_lStatus->setToolTip(strStatus);
    return true;
}

void master::resetClock()
{
    m_startTime = m_clock->nowUtc();
    updateRunTime();
}

void master::updateRunTime()
{
    if (!m_engine || !m_engine->isRunning())
        return;
    const qint64 n = m_startTime.secsTo(m_clock->nowUtc());
    auto lastDigits = [](qint64 value, int digits) {
        return QString(QStringLiteral("000") + QString::number(value)).right(digits);
    };
    m_lClock->setText(QStringLiteral("Run Time: ") + lastDigits(n / 3600, 3) + QLatin1Char(':')
        + lastDigits((n / 60) % 60, 2) + QLatin1Char(':') + lastDigits(n % 60, 2));
}

void master::indicators(RunState state)
{
    m_runLights.show(state);
    paintLights();
    describeLights(state);
}

void master::blinkStep()
{
    m_runLights.blinkStep();
    paintLights();
}

void master::paintLights()
{
    const RunLights::Bars &bars = m_runLights.bars();
    for (size_t i = 0; i < bars.size(); ++i) {
        QPalette palette = m_indicators[i]->palette();
        palette.setColor(QPalette::Window, bars[i]);
        m_indicators[i]->setPalette(palette);
    }
}

void master::onTimer2()
{
    if (!m_engine)
        return;
    blinkStep();
    updateRunTime();
    showMuteState(); // a mute ends by itself
}

void master::onReportTick()
{
    if (m_engine)
        m_reportTimer->tick(
            m_engine->isRunning(), [this](const QString &text) { showStatus(text); });
}

} // namespace sentrel
