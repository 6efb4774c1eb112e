#pragma once

#include <QString>

#include <functional>

namespace sentrel {

class m;

// The periodic report: counts the minutes of monitoring, and when a report is
// due and the report setting is on, writes it. The first comes on the first
// tick after monitoring is switched on, then one every 59 ticks of monitoring
// time; ticks while monitoring is off do not count.
class ReportTimer
{
public:
    static constexpr int reportEvery = 60;

    explicit ReportTimer(m &store) : m_store(store) { }

    // One tick of the minute timer. showStatus receives "Creating Report ...",
    // then "Report Done ..." or, when the report failed, why; nothing raises.
    void tick(bool isRunning, const std::function<void(const QString &)> &showStatus);
    int reportMinutes() const { return m_reportMinutes; }

private:
    m &m_store;
    int m_reportMinutes = reportEvery;
};

} // namespace sentrel
