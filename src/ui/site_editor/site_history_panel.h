#pragma once

#include "report/site_history.h"

#include <QDateTime>
#include <QGroupBox>
#include <QList>

#include <optional>

class QComboBox;
class QLabel;

namespace sentrel {

class m;
class ResponseChart;

// The counters dialog's view of a site's history: the site's address, uptime
// over the last 24 hours, 7 days and 30 days ("no data" where nothing was
// logged), the average and 95th percentile of the last 24 hours' response
// times, and their chart over the last hour, 6 hours, 24 hours (at first) or
// 7 days, as chosen. It reads the log of the site's address each time it is
// shown.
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
    // The chart over the chosen span, from the checks last read.
    void showChart();

    m &m_store;
    const qint16 m_idSite;
    QString m_url;
    QDateTime m_now;
    QList<LoggedCheck> m_lastDay;
    QLabel *m_lblHistorySite;
    QComboBox *m_span;
    QLabel *m_day;
    QLabel *m_week;
    QLabel *m_month;
    QLabel *m_response;
    ResponseChart *m_chart;
};

} // namespace sentrel
