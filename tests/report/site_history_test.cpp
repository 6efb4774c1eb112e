// A site's history from a table of log rows: uptime over 24 hours, 7 and 30
// days with days of logging off among them, and the response time figures.
#include "report/day_results.h"
#include "report/site_history.h"
#include "support/store_fixture.h"

#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace sentrel::test {
namespace {

// Checks of site 1 logged hoursAgo before now: up checks with responseMs, or down ones.
struct LoggedRow
{
    double hoursAgo;
    bool up;
    std::optional<qint64> responseMs;
    bool inWindow = false; // made inside a maintenance window
};

struct HistoryCase
{
    const char *name;
    std::vector<LoggedRow> rows;
    std::optional<double> day, week, month; // percent, none for "no data"
    std::optional<double> average;
    std::optional<qint64> percentile95;
    int chartChecks;
};

void PrintTo(const HistoryCase &c, std::ostream *os)
{
    *os << c.name;
}

class SiteHistoryTest : public StoreTest, public ::testing::WithParamInterface<HistoryCase>
{
protected:
    const QDateTime now = utcAt(u"2026-03-10 10:00:30"_s);
};

TEST_P(SiteHistoryTest, CountsUptimeAndResponseTimesFromTheLog)
{
    const HistoryCase &c = GetParam();
    changeSettings(*store, [](Settings &values) { values.logChecks = true; });
    for (const LoggedRow &row : c.rows) {
        clock.setNowUtc(now.addSecs(static_cast<qint64>(-row.hoursAgo * 3600)));
        if (row.inWindow)
            store->connection().run(u"insert into log (idSite, url, status, dateStamp, responseMs,"
                                    " maintenance) values (1, 'http://a.example/', ?, now(), ?, 1)"_s,
                {row.up, row.responseMs ? QVariant(*row.responseMs) : QVariant()});
        else
            store->writeLog(1, u"http://a.example/"_s, row.up, 0, QString(), QString(),
                {row.responseMs, row.responseMs ? std::optional(200) : std::nullopt, std::nullopt});
        // Another site's checks never count.
        store->writeLog(2, u"http://b.example/"_s, false, 0, QString(), QString());
    }
    clock.setNowUtc(now);

    const SiteHistory history = siteHistory(store->connection(), u"http://a.example/"_s, now);

    EXPECT_EQ(history.day.percent(), c.day);
    EXPECT_EQ(history.week.percent(), c.week);
    EXPECT_EQ(history.month.percent(), c.month);
    EXPECT_EQ(averageMs(history.lastDay), c.average);
    EXPECT_EQ(percentile95Ms(history.lastDay), c.percentile95);
    EXPECT_EQ(history.lastDay.size(), c.chartChecks);

    // A log written before the hourly totals existed gets them at the next
    // opening, made from its rows: the history reads the same.
    store->connection().execute(u"DROP TRIGGER log_hours"_s);
    store->connection().execute(u"DROP TABLE logHours"_s);
    reopen();
    const SiteHistory again = siteHistory(store->connection(), u"http://a.example/"_s, now);
    EXPECT_EQ(again.day.percent(), c.day);
    EXPECT_EQ(again.week.percent(), c.week);
    EXPECT_EQ(again.month.percent(), c.month);
}

// 20 up checks in the last day timed 10, 20, ... 200 ms: the 95th percentile
// by nearest rank is the 19th, 190 ms.
std::vector<LoggedRow> twentyTimedChecks()
{
    std::vector<LoggedRow> rows;
    for (int i = 1; i <= 20; ++i)
        rows.push_back({i * 0.5, true, i * 10});
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Logs, SiteHistoryTest,
    ::testing::Values(HistoryCase{"NothingLogged", {}, {}, {}, {}, {}, {}, 0},
        // Logging was off for the last eight days: only the month has data.
        HistoryCase{"LoggingOffThisWeek", {{9 * 24, true, 100}, {10 * 24, false, {}}}, {}, {}, 50.0,
            {}, {}, 0},
        HistoryCase{"DownChecksHaveNoTime",
            {{1, true, 100}, {2, false, {}}, {3, true, 300}, {4, false, {}}, {30, true, 50},
                {29 * 24, false, {}}},
            50.0, 60.0, 50.0, 200.0, 300, 4},
        // Rows past 30 days never count; one exactly 24 hours old is in the day.
        HistoryCase{"OldRowsLeftOut", {{24, true, 40}, {31 * 24, false, {}}}, 100.0, 100.0, 100.0,
            40.0, 40, 1},
        HistoryCase{"Percentile", twentyTimedChecks(), 100.0, 100.0, 100.0, 105.0, 190, 20},
        // Checks inside a maintenance window count in no uptime and no figure.
        HistoryCase{"MaintenanceLeftOut",
            {{1, true, 100}, {2, false, {}, true}, {3, true, 900, true}, {30, false, {}, true},
                {40, false, {}}},
            100.0, 50.0, 50.0, 100.0, 100, 1}),
    [](const auto &info) { return std::string(info.param.name); });

// The chart of a week reads one point an hour: at the hour's middle, up only
// when every check of the hour was, with the hour's average response time.
// Clearing the log clears the totals with it.
TEST_F(StoreTest, HourlyChecksTotalEachHourOfTheAddress)
{
    changeSettings(*store, [](Settings &values) { values.logChecks = true; });
    const struct
    {
        const char *at;
        const char *url;
        bool up;
        std::optional<qint64> ms;
    } checks[] = {{"2026-03-10 08:59:59", "http://a.example/", true, 999},
        {"2026-03-10 09:05:00", "http://a.example/", true, 100},
        {"2026-03-10 09:20:00", "http://a.example/", false, {}},
        {"2026-03-10 09:40:00", "http://a.example/", true, 301},
        {"2026-03-10 09:50:00", "http://b.example/", true, 5},
        {"2026-03-10 11:10:00", "http://a.example/", false, {}}};
    for (const auto &check : checks) {
        setNow(QLatin1String(check.at));
        store->writeLog(1, QLatin1String(check.url), check.up, 0, QString(), QString(),
            {check.ms, std::nullopt, std::nullopt});
    }
    const QList<LoggedCheck> hours = hourlyChecks(
        store->connection(), u"http://a.example/"_s, utcAt(u"2026-03-10 09:30:00"_s));
    ASSERT_EQ(hours.size(), 2);
    EXPECT_EQ(hours[0].at, utcAt(u"2026-03-10 09:30:00"_s));
    EXPECT_FALSE(hours[0].up);
    EXPECT_EQ(hours[0].responseMs, std::optional<qint64>(201));
    EXPECT_EQ(hours[1].at, utcAt(u"2026-03-10 11:30:00"_s));
    EXPECT_FALSE(hours[1].up);
    EXPECT_EQ(hours[1].responseMs, std::nullopt);

    store->clearLog();
    EXPECT_TRUE(
        hourlyChecks(store->connection(), u"http://a.example/"_s, utcAt(u"2026-03-01 00:00:00"_s))
            .isEmpty());
    EXPECT_EQ(scalar(u"select count(*) from logHours"_s), 0);
}

// The last day's checks come oldest first, and checks made within one second
// in the order they were made, whatever their results.
TEST_F(StoreTest, TheLastDaysChecksComeInTheOrderTheyWereMade)
{
    changeSettings(*store, [](Settings &values) { values.logChecks = true; });
    const struct
    {
        const char *at;
        bool up;
        std::optional<qint64> ms;
    } checks[] = {{"2026-03-10 09:00:00", true, 300}, {"2026-03-10 09:00:00", false, {}},
        {"2026-03-10 09:00:00", true, 100}, {"2026-03-10 09:00:07", false, {}},
        {"2026-03-10 09:00:07", true, 200}};
    for (const auto &check : checks) {
        setNow(QLatin1String(check.at));
        store->writeLog(1, u"http://a.example/"_s, check.up, 0, QString(), QString(),
            {check.ms, std::nullopt, std::nullopt});
    }
    const QDateTime now = utcAt(u"2026-03-10 10:00:00"_s);
    const QList<LoggedCheck> lastDay
        = siteHistory(store->connection(), u"http://a.example/"_s, now).lastDay;
    ASSERT_EQ(lastDay.size(), std::size(checks));
    for (size_t i = 0; i < std::size(checks); ++i) {
        EXPECT_EQ(lastDay[qsizetype(i)].at, utcAt(QLatin1String(checks[i].at))) << i;
        EXPECT_EQ(lastDay[qsizetype(i)].up, checks[i].up) << i;
        EXPECT_EQ(lastDay[qsizetype(i)].responseMs, checks[i].ms) << i;
    }
}

struct SpanCase
{
    const char *name;
    QString start, end; // UTC
};

void PrintTo(const SpanCase &c, std::ostream *os)
{
    *os << c.name;
}

class SpanResultsTest : public StoreTest, public ::testing::WithParamInterface<SpanCase>
{
};

// Whether a span covers whole UTC dates or parts of them, its groups count
// exactly the rows inside it, as a plain count over the log does.
TEST_P(SpanResultsTest, CountsTheRowsInsideTheSpanPerAddressAndResult)
{
    const SpanCase &c = GetParam();
    changeSettings(*store, [](Settings &values) { values.logChecks = true; });
    const QStringList stamps{u"2026-03-09 23:59:59"_s, u"2026-03-10 00:00:00"_s,
        u"2026-03-10 13:30:00"_s, u"2026-03-10 23:59:59"_s, u"2026-03-11 00:00:00"_s,
        u"2026-03-11 06:00:00"_s, u"2026-03-12 00:00:00"_s};
    int i = 0;
    for (const QString &stamp : stamps) {
        setNow(stamp);
        for (const QString &url : {u"http://a.example/"_s, u"http://b.example/"_s}) {
            ++i;
            store->writeLog(1, url, i % 3 != 0, 0, QString(), QString(),
                {i % 3 != 0 ? std::optional<qint64>(i * 10) : std::nullopt, 200, std::nullopt});
        }
    }
    store->writeLog(1, QString(), true, 0, QString(), QString()); // no url, now

    QList<QVariantList> got;
    for (const UrlResult &group : spanResults(store->connection(), utcAt(c.start), utcAt(c.end)))
        got.append({group.url, group.up, group.rows, group.total, group.timedRows, group.sumMs});

    const QList<QVariantList> expected
        = rows(u"select url, status <> 0, count(*), count(url), count(responseMs),"
               " coalesce(sum(responseMs), 0) from log where dateStamp >= ? and dateStamp < ?"
               " group by url, status order by url is not null, url, status"_s,
            {c.start, c.end});
    ASSERT_FALSE(expected.isEmpty());
    ASSERT_EQ(got.size(), expected.size());
    for (qsizetype row = 0; row < got.size(); ++row) {
        EXPECT_EQ(got[row][0].toString(), expected[row][0].toString()) << row;
        for (int column = 1; column < 6; ++column)
            EXPECT_EQ(got[row][column].toLongLong(), expected[row][column].toLongLong())
                << row << ", " << column;
    }
}

INSTANTIATE_TEST_SUITE_P(Spans, SpanResultsTest,
    ::testing::Values(SpanCase{"WholeUtcDate", u"2026-03-10 00:00:00"_s, u"2026-03-11 00:00:00"_s},
        SpanCase{"PartsOfTwoDates", u"2026-03-10 13:30:00"_s, u"2026-03-11 06:00:00"_s},
        SpanCase{"WholeDateAndAPart", u"2026-03-10 00:00:00"_s, u"2026-03-11 06:00:01"_s},
        SpanCase{"PartOfOneDate", u"2026-03-10 00:00:01"_s, u"2026-03-10 23:59:59"_s},
        SpanCase{"WithTheRowWithoutUrl", u"2026-03-11 00:00:00"_s, u"2026-03-13 00:00:00"_s}),
    [](const auto &info) { return std::string(info.param.name); });

// Groups come in the order of their urls as text, one per url and result over
// all the span's dates, also where the engine orders the urls otherwise (it
// puts U+FF01 before U+1F600, whose UTF-16 begins with a lower code unit).
TEST_F(StoreTest, SpanGroupsFollowTheUrlsAsTextAcrossDates)
{
    changeSettings(*store, [](Settings &values) { values.logChecks = true; });
    const QString fullwidth = u"http://x.example/\uFF01"_s;
    const QString emoji = u"http://x.example/\U0001F600"_s;
    for (const QString &stamp : {u"2026-03-10 12:00:00"_s, u"2026-03-11 12:00:00"_s}) {
        setNow(stamp);
        for (const QString &url : {fullwidth, emoji})
            store->writeLog(1, url, true, 0, QString(), QString(), {100, 200, std::nullopt});
        store->writeLog(1, fullwidth, false, 0, QString(), QString());
    }

    QList<QVariantList> got;
    for (const UrlResult &group : spanResults(
             store->connection(), utcAt(u"2026-03-10 06:00:00"_s), utcAt(u"2026-03-11 18:00:00"_s)))
        got.append({group.url, group.up, group.rows, group.timedRows, group.sumMs});

    const QList<QVariantList> expected{
        {emoji, true, 2, 2, 200}, {fullwidth, false, 2, 0, 0}, {fullwidth, true, 2, 2, 200}};
    EXPECT_EQ(got, expected);
}

} // namespace
} // namespace sentrel::test
