#pragma once

#include <QGroupBox>

#include <optional>

class QLabel;

namespace sentrel {

class m;
class ResponseChart;
struct SiteHistory;

// The counters dialog's view of a site's history: uptime over the last 24
// hours, 7 days and 30 days ("no data" where nothing was logged), the average
// and 95th percentile of the last 24 hours' response times, and their chart.
// It reads the log of the site's address each time it is shown.
class SiteHistoryPanel : public QGroupBox
{
    Q_OBJECT
public:
    SiteHistoryPanel(m &store, qint16 idSite, QWidget *parent = nullptr);

    // Reads the site's history now.
    void reload();
    const ResponseChart &chart() const { return *m_chart; }

    // "99.5 %" with one decimal, or "no data".
    static QString percentText(const std::optional<double> &percent);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showFigures(const SiteHistory &history);

    m &m_store;
    const qint16 m_idSite;
    QLabel *m_day;
    QLabel *m_week;
    QLabel *m_month;
    QLabel *m_response;
    ResponseChart *m_chart;
};

} // namespace sentrel
