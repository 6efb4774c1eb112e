#pragma once

#include <QDateTime>
#include <QLabel>

namespace sentrel {

class Clock;

// The run-time clock `lClock`: how long monitoring has run since startTime,
// as "Run Time: " and hours, minutes and seconds. While monitoring is off it
// keeps its last text.
class RunClock : public QLabel
{
public:
    RunClock(const Clock &clock, QWidget *parent);

    // startTime = now.
    void restart();
    // Writes the time since startTime.
    void showRunTime();

private:
    const Clock &m_clock;
    QDateTime m_startTime;
};

} // namespace sentrel
