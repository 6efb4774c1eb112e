/*
 * Counts timer ticks while monitoring runs and, when enough have passed, creates the status report
 * from the store, telling the caller's callback how it went.
 */
#include "report/report_timer.h"

#include "report/status_report.h"
#include "store/store.h"

namespace sentrel {

void ReportTimer::tick(bool isRunning, const std::function<void(const QString &)> &showStatus)
{
    if (!isRunning)
        return;
    m_reportMinutes = m_reportMinutes + 1;
    if (m_reportMinutes < reportEvery)
        return;
    // Reset before the attempt, so a failed or switched-off report also waits the full interval.
    // Starting again at 1, the count reaches 60 after 59 more ticks.
    m_reportMinutes = 1;
    try {
        if (!m_store.settings().periodicReports)
            return;
        showStatus(QStringLiteral("Creating Report ..."));
        StatusReport(m_store).createReport();
        showStatus(QStringLiteral("Report Done ..."));
    } catch (const std::exception &error) {
        showStatus(QStringLiteral("Report Failed: ") + QString::fromUtf8(error.what()));
    }
}

} // namespace sentrel
