/*
 * Fills the history box with uptime and response figures and a chart. Each show event leads to
 * reload, which looks the site up in the store, works out its history at the present moment and
 * hands the result to the labels and the chart. The labels read "no data" until the first reload.
 */
#include "ui/site_history_panel.h"

#include "base/clock.h"
#include "report/site_history.h"
#include "store/m.h"
#include "ui/action_guard.h"
#include "ui/response_chart.h"

#include <QFormLayout>
#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>

namespace sentrel {

namespace {

QLabel *valueLabel(const char *name)
{
    auto *label = new QLabel(QStringLiteral("no data"));
    label->setObjectName(QLatin1String(name));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

SiteHistoryPanel::SiteHistoryPanel(m &store, qint16 idSite, QWidget *parent)
    : QGroupBox(QStringLiteral("History"), parent),
      m_store(store),
      m_idSite(idSite),
      m_day(valueLabel("lblUptimeDay")),
      m_week(valueLabel("lblUptimeWeek")),
      m_month(valueLabel("lblUptimeMonth")),
      m_response(valueLabel("lblResponseTime")),
      m_chart(new ResponseChart)
{
    setObjectName(QStringLiteral("grpHistory"));
    auto *figures = new QFormLayout;
    figures->addRow(QStringLiteral("Uptime, last 24 hours:"), m_day);
    figures->addRow(QStringLiteral("Uptime, last 7 days:"), m_week);
    figures->addRow(QStringLiteral("Uptime, last 30 days:"), m_month);
    figures->addRow(QStringLiteral("Response time, last 24 hours:"), m_response);
    // The labels and the chart are made without a parent; this layout, set on the panel, gives
    // them to it, so the panel deletes them.
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(figures);
    layout->addWidget(m_chart, 1);
}

// The test is on presence, not on value: 0 still gives a percentage, and only an empty optional
// gives "no data". The one decimal is rounded, so 99.96 is shown as 100.0.
QString SiteHistoryPanel::percentText(const std::optional<double> &percent)
{
    return percent ? QLocale().toString(*percent, 'f', 1) + QStringLiteral(" %")
                   : QStringLiteral("no data");
}

void SiteHistoryPanel::reload()
{
    guardAction(this, [&] {
        // One reading of the clock serves both the history and the range given to the chart, so
        // the two cannot drift apart.
        const QDateTime now = m_store.clock().nowUtc();
        const std::optional<Site> site = m_store.site(m_idSite);
        // A site that is gone from the store gives an empty SiteHistory, which replaces the
        // earlier figures instead of leaving them on screen.
        const SiteHistory history
            = site ? siteHistory(m_store.connection(), site->url, now) : SiteHistory{};
        showFigures(history);
        m_chart->setChecks(history.lastDay, now.addDays(-SiteHistory::dayCount), now);
    });
}

void SiteHistoryPanel::showFigures(const SiteHistory &history)
{
    m_day->setText(percentText(history.day.percent()));
    m_week->setText(percentText(history.week.percent()));
    m_month->setText(percentText(history.month.percent()));
    const std::optional<double> average = averageMs(history.lastDay);
    const std::optional<qint64> slowest = percentile95Ms(history.lastDay);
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
