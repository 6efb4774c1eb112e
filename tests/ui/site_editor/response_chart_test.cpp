// The response time chart as a model: the span it covers, the line in
// pieces that break where no answer came, the stretches it marks "no
// answers", and what it says when nothing was checked.
#include "ui/site_editor/response_chart.h"

#include <QImage>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace sentrel::test {
namespace {

const QDateTime now = QDateTime(QDate(2026, 3, 10), QTime(10, 0, 30), QTimeZone::utc());

// A check minutesAgo before now: answered in ms, or not answered (down).
struct Check
{
    qint64 minutesAgo;
    std::optional<qint64> ms;
    bool up = true;
};

using Line = QList<QList<QPointF>>;
using Stretches = QList<std::pair<qreal, qreal>>;

struct ChartCase
{
    const char *name;
    std::vector<Check> checks;
    qint64 earliestMinutesAgo; // where the chosen span begins
    qint64 spanMinutes; // what the chart spans: from its first check on, at least 5 minutes
    Line line; // in (seconds since the chart's start, ms)
    Stretches noAnswers; // in seconds since the chart's start
    QString placeholder;
};

void PrintTo(const ChartCase &c, std::ostream *os)
{
    *os << c.name;
}

class ResponseChartTest : public ::testing::TestWithParam<ChartCase>
{
};

TEST_P(ResponseChartTest, SpansTheChecksAndBreaksWhereNoAnswerCame)
{
    const ChartCase &c = GetParam();
    QList<LoggedCheck> checks;
    for (const Check &check : c.checks)
        checks.append(
            {now.addSecs(-60 * check.minutesAgo), check.up && check.ms.has_value(), check.ms});
    ResponseChart chart;
    chart.setChecks(checks, now.addSecs(-60 * c.earliestMinutesAgo), now);

    EXPECT_EQ(chart.spanSeconds(), 60 * c.spanMinutes);
    EXPECT_EQ(chart.responseLine(), c.line);
    EXPECT_EQ(chart.noAnswerStretches(), c.noAnswers);
    EXPECT_EQ(chart.placeholder(), c.placeholder);
    // It draws whatever it holds.
    chart.resize(460, 200);
    QImage image(chart.size(), QImage::Format_ARGB32);
    chart.render(&image);
}

constexpr qreal minute = 60;

INSTANTIATE_TEST_SUITE_P(Checks, ResponseChartTest,
    ::testing::Values(ChartCase{"NothingChecked", {}, 24 * 60, 24 * 60, {}, {}, u"no checks"_s},
        // A new site's checks of the last twenty minutes fill the chart.
        ChartCase{"ANewSite", {{20, 100}, {10, 120}, {0, 90}}, 24 * 60, 20,
            {{{0, 100}, {10 * minute, 120}, {20 * minute, 90}}}, {}, QString()},
        ChartCase{"OneCheckJustNow", {{0, 50}}, 60, 5, {{{5 * minute, 50}}}, {}, QString()},
        // Checks before the span are left out; the span starts at its first check.
        ChartCase{"OlderChecksLeftOut", {{300, 100}, {50, 200}, {30, 300}}, 60, 50,
            {{{0, 200}, {20 * minute, 300}}}, {}, QString()},
        // Only failures: no line, and the whole span without answers.
        ChartCase{"OnlyFailures", {{30, {}}, {20, {}}, {10, {}}}, 60, 30, {}, {{0, 30 * minute}},
            QString()},
        // A two-hour outage between answers: the line stops and starts again.
        ChartCase{"AnOutage", {{300, 100}, {240, 110}, {180, {}}, {120, {}}, {60, 90}, {0, 95}},
            24 * 60, 300,
            {{{0, 100}, {60 * minute, 110}}, {{240 * minute, 90}, {300 * minute, 95}}},
            {{60 * minute, 240 * minute}}, QString()},
        // Failures at the end: no answer since the last one, up to now.
        ChartCase{"DownNow", {{30, 100}, {20, 100}, {10, {}}}, 60, 30,
            {{{0, 100}, {10 * minute, 100}}}, {{10 * minute, 30 * minute}}, QString()},
        // Hours without any check (monitoring was off) break the line too.
        ChartCase{"AGapWithoutChecks", {{600, 100}, {590, 100}, {580, 100}, {300, 100}, {290, 100}},
            24 * 60, 600,
            {{{0, 100}, {10 * minute, 100}, {20 * minute, 100}},
                {{300 * minute, 100}, {310 * minute, 100}}},
            {}, QString()},
        // A page that came but did not pass the compare was answered: a mark,
        // and the line goes on through it.
        ChartCase{"DownWithAnAnswer", {{20, 100}, {10, 150, false}, {0, 120}}, 60, 20,
            {{{0, 100}, {10 * minute, 150}, {20 * minute, 120}}}, {}, QString()}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ResponseChartMarksTest, EveryDownCheckHasAMark)
{
    ResponseChart chart;
    chart.setChecks({{now.addSecs(-1200), true, 100}, {now.addSecs(-600), false, std::nullopt},
                        {now.addSecs(-300), false, 250}},
        now.addSecs(-3600), now);
    EXPECT_EQ(chart.downMarks(), (QList<qreal>{600, 900}));
    EXPECT_EQ(chart.responsePoints(), (QList<QPointF>{{0, 100}, {900, 250}}));
}

} // namespace
} // namespace sentrel::test
