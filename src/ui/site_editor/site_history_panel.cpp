/*
 * Shows one site's history as text figures and a response-time chart, both read from the log of
 * its address. Each show event calls reload, which takes the time once, reads the site and its
 * history, fills the labels, keeps the last day's checks and then draws the chart. Picking another
 * span only redraws: up to 24 hours it reuses the kept checks, beyond that it queries hourly
 * totals. The chart ends at the time of the last reload, so it stays in step with the figures.
 */
#include "ui/site_editor/site_history_panel.h"

#include "base/clock.h"
#include "report/site_history.h"
#include "store/store.h"
#include "ui/site_editor/response_chart.h"
#include "ui/widgets/action_guard.h"
#include "ui/widgets/elided_label.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>

#include <algorithm>

namespace sentrel {

namespace {

QLabel *valueLabel(const char *name)
{
    auto *label = new QLabel(QStringLiteral("no data"));
    label->setObjectName(QLatin1String(name));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// The chart's spans, as the choice names them.
const struct
{
    const char *caption;
    qint64 seconds;
} chartSpans[]
    = {{"1 hour", 3600}, {"6 hours", 6 * 3600}, {"24 hours", 24 * 3600}, {"7 days", 7 * 24 * 3600}};
// Row of chartSpans selected at first, here "24 hours"; it must follow when rows are moved or put
// before it.
constexpr int dayChoice = 2;
constexpr qint64 secondsPerDay = 24 * 3600;

} // namespace

SiteHistoryPanel::SiteHistoryPanel(m &store, qint16 idSite, QWidget *parent)
    : QGroupBox(QStringLiteral("History"), parent),
      m_store(store),
      m_idSite(idSite),
      m_lblHistorySite(new ElidedLabel),
      m_span(new QComboBox),
      m_day(valueLabel("lblUptimeDay")),
      m_week(valueLabel("lblUptimeWeek")),
      m_month(valueLabel("lblUptimeMonth")),
      m_response(valueLabel("lblResponseTime")),
      m_chart(new ResponseChart)
{
    setObjectName(QStringLiteral("grpHistory"));
    m_lblHistorySite->setObjectName(QStringLiteral("lblHistorySite"));
    m_lblHistorySite->setAccessibleName(QStringLiteral("Site"));
    m_span->setObjectName(QStringLiteral("cboSpan"));
    for (const auto &span : chartSpans)
        m_span->addItem(QString::fromLatin1(span.caption));
    m_span->setCurrentIndex(dayChoice);
    // Connected only after the list is filled and the choice set: both change the index and would
    // call showChart before reload has given m_now a value.
    connect(m_span, &QComboBox::currentIndexChanged, this, &SiteHistoryPanel::showChart);
    auto *figures = new QFormLayout;
    figures->addRow(QStringLiteral("Site:"), m_lblHistorySite);
    figures->addRow(QStringLiteral("Uptime, last 24 hours:"), m_day);
    figures->addRow(QStringLiteral("Uptime, last 7 days:"), m_week);
    figures->addRow(QStringLiteral("Uptime, last 30 days:"), m_month);
    figures->addRow(QStringLiteral("Response time, last 24 hours:"), m_response);
    figures->addRow(QStringLiteral("Chart of the last:"), m_span);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(figures);
    layout->addWidget(m_chart, 1);
}

QString SiteHistoryPanel::percentText(const std::optional<double> &percent)
{
    // Tests presence, not value, so a percentage of 0 reads "0.0 %" and not "no data". The decimal
    // sign follows the default locale: 99.46 becomes "99.5 %" or "99,5 %".
    return percent ? QLocale().toString(*percent, 'f', 1) + QStringLiteral(" %")
                   : QStringLiteral("no data");
}

void SiteHistoryPanel::reload()
{
    guardAction(this, [&] {
        m_now = m_store.clock().nowUtc();
        const std::optional<Site> stored = m_store.site(m_idSite);
        // A null address stands for a site the store does not have; showChart then skips its
        // query, and the figures come from an empty history.
        m_url = stored ? stored->url : QString();
        m_lblHistorySite->setText(m_url);
        m_lblHistorySite->setToolTip(m_url);
        const SiteHistory history
            = stored ? siteHistory(m_store.connection(), m_url, m_now) : SiteHistory{};
        showFigures(history);
        m_lastDay = history.lastDay;
    });
    showChart();
}

void SiteHistoryPanel::showChart()
{
    // Without a selection the index is -1, which the clamp turns into the first span. The 3 is the
    // last row of chartSpans and must change with the table.
    const qint64 seconds = chartSpans[std::clamp(m_span->currentIndex(), 0, 3)].seconds;
    const QDateTime earliest = m_now.addSecs(-seconds);
    if (seconds <= secondsPerDay) {
        m_chart->setChecks(m_lastDay, earliest, m_now);
        return;
    }
    // Longer spans one point an hour, from the hourly totals.
    guardAction(this, [&] {
        const QList<LoggedCheck> hours = m_url.isNull()
            ? QList<LoggedCheck>()
            : hourlyChecks(m_store.connection(), m_url, earliest);
        m_chart->setChecks(hours, earliest, m_now);
    });
}

void SiteHistoryPanel::showFigures(const SiteHistory &history)
{
    m_day->setText(percentText(history.day.percent()));
    m_week->setText(percentText(history.week.percent()));
    m_month->setText(percentText(history.month.percent()));
    const std::optional<double> average = averageMs(history.lastDay);
    const std::optional<qint64> slowest = percentile95Ms(history.lastDay);
    // Needs both values, or neither is shown. The average is rounded to whole milliseconds, so
    // 182.6 appears as 183.
    m_response->setText(average && slowest
            ? QStringLiteral("average %1 ms, 95th percentile %2 ms")
                  .arg(QLocale().toString(*average, 'f', 0), QLocale().toString(*slowest))
            : QStringLiteral("no data"));
}

void SiteHistoryPanel::showEvent(QShowEvent *event)
{
    QGroupBox::showEvent(event);
    reload();
}

} // namespace sentrel
