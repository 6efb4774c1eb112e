/*
 * Ticks a report timer by hand and records the statuses it passes back, to pin down on which ticks
 * a report begins. A report yields two statuses, its start and then its outcome, so the start
 * alone marks the tick. The report setting is changed through the store while the same timer keeps
 * running.
 */
#include "report/report_timer.h"
#include "report_fixture.h"

#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

namespace sentrel::test {
namespace {

class ReportTimerTest : public ReportTest
{
protected:
    // Ticks the timer count times and answers the tick numbers (counted from 1
    // over the whole test, running or not) on which a report was begun.
    QList<int> tick(int count, bool isRunning = true)
    {
        QList<int> begun;
        for (int i = 0; i < count; ++i) {
            // Idle ticks are numbered too, so a gap in the answer shows which ticks the timer left
            // out of its own count.
            ++ticks;
            timer.tick(isRunning, [&](const QString &status) {
                statuses << status;
                if (status == u"Creating Report ..."_s)
                    begun << ticks;
            });
        }
        return begun;
    }

    void setReports(bool on)
    {
        changeSettings(*store, [on](Settings &values) { values.periodicReports = on; });
    }

    ReportTimer timer{*store};
    int ticks = 0;
    QStringList statuses;
};

TEST_F(ReportTimerTest, ReportsOnTicksOneSixtyAndOneHundredNineteen)
{
    setReports(true);

    EXPECT_EQ(tick(178), (QList<int>{1, 60, 119, 178}));

    QStringList expected;
    for (int i = 0; i < 4; ++i)
        expected << u"Creating Report ..."_s << u"Report Done ..."_s;
    EXPECT_EQ(statuses, expected);
    EXPECT_TRUE(QFileInfo(reportPath()).isFile());
}

TEST_F(ReportTimerTest, CounterRunsWhileReportsAreOff)
{
    setReports(false);
    EXPECT_TRUE(tick(100).isEmpty());
    EXPECT_TRUE(statuses.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(reportPath()));

    setReports(true);

    // Ticks 1 and 60 went by with reports off. Switching them on starts no report at once: the
    // next turn is 119, the 19th of these 80 ticks.
    EXPECT_EQ(tick(80), (QList<int>{119, 178}));
}

TEST_F(ReportTimerTest, TicksWhileNotRunningDoNotCount)
{
    setReports(true);
    EXPECT_TRUE(tick(10, false).isEmpty());
    EXPECT_EQ(tick(1), QList<int>{11}) << "the first running tick reports";

    EXPECT_TRUE(tick(30, false).isEmpty());
    EXPECT_TRUE(tick(58).isEmpty());
    // Ticks 12 to 41 were idle and 42 to 99 make 58 running ones, so tick 100 is the 59th since
    // the report on 11.
    EXPECT_EQ(tick(1), QList<int>{100}) << "59 running ticks after the last report";
}

TEST_F(ReportTimerTest, FailingReportSaysWhyAndRaisesNothing)
{
    setReports(true);
    // A plain file of this name keeps the report directory from being made.
    writeBytes(dir.file(u"reports"_s), "a file where the directory belongs");

    EXPECT_NO_THROW(tick(1));

    ASSERT_EQ(statuses.size(), 2);
    EXPECT_EQ(statuses[0], u"Creating Report ..."_s);
    EXPECT_TRUE(statuses[1].startsWith(u"Report Failed"_s)) << statuses[1].toStdString();
    EXPECT_GT(statuses[1].size(), QStringLiteral("Report Failed").size() + 2) << "and why";

    QFile::remove(dir.file(u"reports"_s));
    // The failed report used up its turn: the next is due at 1 + 59 = 60, not on the tick after
    // the failure.
    EXPECT_EQ(tick(59), QList<int>{60}) << "the next report comes on time";
    EXPECT_EQ(statuses.last(), u"Report Done ..."_s);
}

} // namespace
} // namespace sentrel::test
