// Checks that could not tell (this machine was offline) are kept in the log,
// marked inconclusive, and left out of everything that counts: the day's
// report and its uptime table, the history's uptime and chart, and the
// hourly totals.
#include "report/day_results.h"
#include "report/site_history.h"
#include "report_fixture.h"
#include "store/check_result.h"

using namespace Qt::Literals::StringLiterals;

namespace sentrel::test {
namespace {

class InconclusiveTest : public ReportTest
{
protected:
    void logInconclusiveAt(const QDateTime &utc, const QString &url, int count)
    {
        clock.setNowUtc(utc);
        for (int i = 0; i < count; ++i)
            store->logInconclusive(
                1, url, CheckResult{u"11:Connection refused"_s, 1, u"Connection refused"_s, 0, {}, {}});
        clock.setNowUtc(reportTime);
    }

    const QString shop = u"http://shop.example/"_s;
};

TEST_F(InconclusiveTest, AreLoggedButLeftOutOfTheReportAndTheHistory)
{
    changeSettings(*store, [](Settings &values) { values.reportUptime = true; });
    logAt(localAt(0, QTime(9, 0, 0)), shop, true, 2, 100);
    logAt(localAt(0, QTime(9, 30, 0)), shop, false, 1);
    logInconclusiveAt(localAt(0, QTime(9, 40, 0)), shop, 3);

    EXPECT_EQ(rows(u"select status, errCode, errDescription, content, responseMs from log"
                   " where inconclusive = 1"_s)
                  .size(),
        3);
    EXPECT_EQ(rows(u"select status, errCode, errDescription, content from log"
                   " where inconclusive = 1 limit 1"_s),
        (QList<QVariantList>{{0, 1, u"Connection refused"_s, u"11:Connection refused"_s}}));

    const QStringList lines = reportLines();
    const QStringList uptime = addressTable({{shop, u"66.7 %"_s, u"100"_s}});
    EXPECT_EQ(shown(lines.mid(lines.size() - uptime.size())), shown(uptime));
    EXPECT_EQ(lines.mid(lines.size() - uptime.size() - 24, 24), totals(3, 1, 2));

    const QDateTime now = localAt(0, QTime(10, 0, 0));
    const SiteHistory history = siteHistory(store->connection(), shop, now);
    EXPECT_EQ(history.day.checks, 3);
    EXPECT_EQ(history.day.up, 2);
    EXPECT_EQ(history.month.checks, 3);
    EXPECT_EQ(history.lastDay.size(), 3);
    EXPECT_EQ(scalar(u"select sum(checks) from logHours"_s), 3);

    // Hourly totals made afresh from the log leave them out too.
    store->connection().execute(u"DROP TRIGGER log_hours"_s);
    store->connection().execute(u"DROP TABLE logHours"_s);
    reopen();
    EXPECT_EQ(scalar(u"select sum(checks) from logHours"_s), 3);
}

// While the log is off, nothing of an inconclusive check is kept.
TEST_F(InconclusiveTest, AreNotLoggedWhileTheLogIsOff)
{
    changeSettings(*store, [](Settings &values) { values.logChecks = false; });
    logInconclusiveAt(localAt(0, QTime(9, 40, 0)), shop, 1);
    EXPECT_EQ(scalar(u"select count(*) from log"_s), 0);
}

} // namespace
} // namespace sentrel::test
