// Period reports over a log written with known local times in Berlin, whose
// daylight saving time begins on 29 March 2026 (a day of 23 hours) and ends
// on 25 October 2026 (25 hours). The figures are worked out by hand.
#include "report/period_report.h"

#include "support/store_fixture.h"

#include <QTimeZone>

using namespace Qt::Literals::StringLiterals;

static const bool inBerlin = [] {
    qputenv("TZ", "Europe/Berlin");
    return true;
}();

namespace sentrel::test {
namespace {

class PeriodReportTest : public StoreTest
{
protected:
    PeriodReportTest()
    {
        changeSettings(*store, [](Settings &values) { values.logChecks = true; });
        for (const QString &url :
            {u"http://shop.example/"_s, u"http://blog.example/"_s, u"http://idle.example/"_s}) {
            const qint16 id = store->addSite();
            changeSite(*store, id, [&](Site &site) { site.url = url; });
        }
    }

    // A local date and time in Berlin: "2026-03-10 01:30", "2026-03-10 01:30:05".
    static QDateTime localAt(const QString &local)
    {
        const QDateTime at = QDateTime::fromString(local, u"yyyy-MM-dd HH:mm"_s);
        return at.isValid() ? at : QDateTime::fromString(local, u"yyyy-MM-dd HH:mm:ss"_s);
    }

    // A check of site id at a local date and time in Berlin; the clock then
    // goes back to the time the reports are made.
    void check(qint16 id, const QString &local, bool up, std::optional<qint64> ms = std::nullopt,
        const char *leftOutAs = nullptr)
    {
        const QDateTime at = localAt(local);
        ASSERT_TRUE(at.isValid()) << local.toStdString();
        clock.setNowUtc(at.toUTC());
        const QString url = id == 4 ? u"http://old.example/"_s : store->site(id)->url;
        store->writeLog(id, url, up, up ? 0 : 503, QString(), QString(),
            {ms, ms ? std::optional(up ? 200 : 503) : std::nullopt, std::nullopt});
        if (leftOutAs)
            store->connection().execute(
                u"update log set %1 = 1 where rowid = last_insert_rowid()"_s.arg(
                    QLatin1String(leftOutAs)));
        clock.setNowUtc(madeAt);
    }

    // The report of a period, made at the clock's time.
    PeriodReport report(const QString &from, const QString &to)
    {
        return periodReport(store->connection(), QDate::fromString(from, Qt::ISODate),
            QDate::fromString(to, Qt::ISODate), clock.nowUtc());
    }

    // When the reports are made: after every period the tests look at, unless
    // a test sets another time.
    QDateTime madeAt = utcAt(u"2027-01-01 12:00:00"_s);

    static QStringList csvLines(const PeriodReport &report)
    {
        QStringList lines = periodReportCsv(report).split(u"\r\n"_s);
        EXPECT_EQ(lines.last(), QString()) << "every line ends in CR LF";
        lines.removeLast();
        return lines;
    }
};

TEST_F(PeriodReportTest, CountsUptimeIncidentsAndPercentilesAsTheRulesSay)
{
    // Site 1: two incidents in the night, one at the day's end; a check
    // inconclusive inside the second, one under maintenance in the third.
    check(1, u"2026-03-09 23:59"_s, false, 999); // the day before
    check(1, u"2026-03-10 00:00"_s, true, 100);
    check(1, u"2026-03-10 01:00"_s, false);
    check(1, u"2026-03-10 01:10"_s, false, 300);
    check(1, u"2026-03-10 01:30"_s, true, 200); // incident 1: 30 minutes
    check(1, u"2026-03-10 02:00"_s, false, 400);
    check(1, u"2026-03-10 02:05"_s, false, 700, "inconclusive");
    check(1, u"2026-03-10 02:20"_s, false, 500);
    check(1, u"2026-03-10 02:30"_s, true, 50); // incident 2: 30 minutes less 15
    check(1, u"2026-03-10 23:00"_s, false, 250);
    check(1, u"2026-03-10 23:30"_s, true, 10, "maintenance"); // incident 3: 30 minutes
    check(1, u"2026-03-11 00:00"_s, true, 999); // the day after
    // Site 2: always up, 10 ms to 100 ms.
    for (int n = 1; n <= 10; ++n)
        check(2, u"2026-03-10 %1:00"_s.arg(n + 8, 2, 10, QLatin1Char('0')), true, n * 10);
    // Site 4 was deleted since: down at noon until the period's end.
    check(4, u"2026-03-10 12:00"_s, false);

    const PeriodReport figures = report(u"2026-03-10"_s, u"2026-03-10"_s);

    EXPECT_EQ(figures.startUtc, utcAt(u"2026-03-09 23:00:00"_s));
    EXPECT_EQ(figures.endUtc, utcAt(u"2026-03-10 23:00:00"_s));
    EXPECT_EQ(csvLines(figures),
        (QStringList{QString::fromLatin1(periodCsvHeader),
            u"1,http://shop.example/,8,3,5,37.500,3,4500,1800,257,250,500"_s,
            u"2,http://blog.example/,10,10,0,100.000,0,0,0,55,50,100"_s,
            u"3,http://idle.example/,0,0,0,,0,0,0,,,"_s,
            u"4,http://old.example/,1,0,1,0.000,1,43200,43200,,,"_s}));
    const PeriodFigures &all = figures.totals;
    EXPECT_EQ(all.checks, 19);
    EXPECT_EQ(all.up, 13);
    EXPECT_EQ(all.down, 6);
    EXPECT_NEAR(all.uptimePercent().value(), 100.0 * 13 / 19, 1e-9);
    EXPECT_EQ(all.incidents, 4);
    EXPECT_EQ(all.downtimeSeconds, 4500 + 43200);
    EXPECT_EQ(all.longestDowntimeSeconds, 43200);
    EXPECT_NEAR(all.avgMs.value(), 2350.0 / 17, 1e-9);
    EXPECT_EQ(all.medianMs, 80);
    EXPECT_EQ(all.p95Ms, 500);
}

// The day daylight saving time begins has 23 hours, the day it ends 25: the
// period and its downtimes are real hours.
TEST_F(PeriodReportTest, ADaylightSavingChangeCountsTheHoursThereWere)
{
    check(1, u"2026-03-29 00:30"_s, true, 20);
    check(1, u"2026-03-29 01:30"_s, false);
    check(1, u"2026-03-29 03:30"_s, true, 40); // one hour after 01:30
    check(1, u"2026-03-29 23:00"_s, false); // one hour before the end
    check(2, u"2026-10-25 00:00"_s, false);

    const PeriodReport spring = report(u"2026-03-29"_s, u"2026-03-29"_s);
    EXPECT_EQ(spring.startUtc.secsTo(spring.endUtc), 23 * 3600);
    EXPECT_EQ(csvLines(spring).at(1), u"1,http://shop.example/,4,2,2,50.000,2,7200,3600,30,20,40"_s);

    const PeriodReport autumn = report(u"2026-10-25"_s, u"2026-10-25"_s);
    EXPECT_EQ(autumn.startUtc.secsTo(autumn.endUtc), 25 * 3600);
    EXPECT_EQ(csvLines(autumn).at(2), u"2,http://blog.example/,1,0,1,0.000,1,90000,90000,,,"_s);

    // Both days in one period of several months, each check once.
    const PeriodReport year = report(u"2026-03-01"_s, u"2026-10-31"_s);
    EXPECT_EQ(year.totals.checks, 5);
    EXPECT_EQ(year.sites.at(1).downtimeSeconds, 7 * 24 * 3600 + 3600) << "to 31 October's end";
}

// The period ends when the report is made, if that comes before its last
// day's end: an incident still open lasts until then, a check logged later
// (the computer's clock was put back since) is not in the period, and a
// period wholly to come has nothing yet.
TEST_F(PeriodReportTest, APeriodEndsWhenTheReportIsMade)
{
    check(1, u"2026-03-10 03:00"_s, true, 20);
    check(1, u"2026-03-10 03:14:00"_s, false);
    check(2, u"2026-03-10 02:00"_s, false);
    check(2, u"2026-03-10 02:30"_s, true, 30);
    check(2, u"2026-03-10 03:15:20"_s, false); // after the report is made
    check(3, u"2026-03-11 09:00"_s, false); // as well
    clock.setNowUtc(localAt(u"2026-03-10 03:15:07"_s).toUTC());

    struct Case
    {
        const char *from, *to;
        QStringList rows;
    };
    const Case cases[] = {
        {"2026-03-10", "2026-03-10",
            {u"1,http://shop.example/,2,1,1,50.000,1,67,67,20,20,20"_s,
                u"2,http://blog.example/,2,1,1,50.000,1,1800,1800,30,30,30"_s,
                u"3,http://idle.example/,0,0,0,,0,0,0,,,"_s}},
        {"2026-03-09", "2026-03-12",
            {u"1,http://shop.example/,2,1,1,50.000,1,67,67,20,20,20"_s,
                u"2,http://blog.example/,2,1,1,50.000,1,1800,1800,30,30,30"_s,
                u"3,http://idle.example/,0,0,0,,0,0,0,,,"_s}},
        {"2026-03-11", "2026-03-11",
            {u"1,http://shop.example/,0,0,0,,0,0,0,,,"_s,
                u"2,http://blog.example/,0,0,0,,0,0,0,,,"_s,
                u"3,http://idle.example/,0,0,0,,0,0,0,,,"_s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.from) + " to " + c.to);
        const PeriodReport figures = report(QString::fromLatin1(c.from), QString::fromLatin1(c.to));
        EXPECT_EQ(csvLines(figures), QStringList{QString::fromLatin1(periodCsvHeader)} + c.rows);
    }
    // Made once the day is over, the same report counts all of it.
    clock.setNowUtc(madeAt);
    EXPECT_EQ(csvLines(report(u"2026-03-10"_s, u"2026-03-10"_s)).at(1),
        u"1,http://shop.example/,2,1,1,50.000,1,74760,74760,20,20,20"_s);
}

// Checks of one site within one second count in the order they were made:
// the site went down just after an up check and was back 11 seconds later.
TEST_F(PeriodReportTest, ChecksOfOneSecondCountInTheOrderTheyWereMade)
{
    check(1, u"2026-03-10 10:00:00"_s, true, 40);
    check(1, u"2026-03-10 10:00:00"_s, false);
    check(1, u"2026-03-10 10:00:11"_s, true, 50);
    // Down and back within the same second: an incident of no time.
    check(2, u"2026-03-10 11:00:00"_s, false, 900);
    check(2, u"2026-03-10 11:00:00"_s, true, 10);
    check(2, u"2026-03-10 11:00:05"_s, true, 10);

    const PeriodReport figures = report(u"2026-03-10"_s, u"2026-03-10"_s);

    EXPECT_EQ(csvLines(figures).mid(1, 2),
        (QStringList{u"1,http://shop.example/,3,2,1,66.667,1,11,11,45,40,50"_s,
            u"2,http://blog.example/,3,2,1,66.667,1,0,0,307,10,900"_s}));
}

TEST_F(PeriodReportTest, AnEmptyPeriodListsEverySiteWithoutFigures)
{
    check(1, u"2026-03-10 10:00"_s, true, 20);

    const PeriodReport empty = report(u"2026-04-01"_s, u"2026-04-30"_s);

    EXPECT_EQ(csvLines(empty),
        (QStringList{QString::fromLatin1(periodCsvHeader),
            u"1,http://shop.example/,0,0,0,,0,0,0,,,"_s,
            u"2,http://blog.example/,0,0,0,,0,0,0,,,"_s,
            u"3,http://idle.example/,0,0,0,,0,0,0,,,"_s}));
    EXPECT_EQ(empty.totals.checks, 0);
    EXPECT_FALSE(empty.totals.uptimePercent());
    EXPECT_FALSE(empty.totals.medianMs);
    const QString page = periodReportHtml(empty, clock.nowUtc());
    EXPECT_TRUE(page.contains(u"<td>All</td>"_s));
}

// One page that needs nothing else: its style inside, no picture, no link;
// addresses escaped and quoted; the rules under the tables.
TEST_F(PeriodReportTest, TheHtmlPageIsSelfContainedAndTheCsvQuotesWhatItMust)
{
    changeSite(*store, 3, [](Site &site) { site.url = u"http://idle.example/?a=1&b=\"<x>\",y"_s; });
    check(1, u"2026-03-10 10:00"_s, false, 20);

    const PeriodReport figures = report(u"2026-03-10"_s, u"2026-03-12"_s);
    const QString page = periodReportHtml(figures, utcAt(u"2026-03-13 07:00:00"_s));

    EXPECT_TRUE(page.startsWith(u"<!DOCTYPE html>"_s));
    EXPECT_TRUE(page.contains(u"<title>Sentrel report 2026-03-10 to 2026-03-12</title>"_s));
    EXPECT_TRUE(page.contains(u"Made 2026-03-13 08:00:00."_s));
    EXPECT_TRUE(page.contains(u"@media print"_s));
    for (const QString &outside : {u"<img"_s, u"<link"_s, u"<script"_s, u"src="_s, u"href="_s})
        EXPECT_FALSE(page.contains(outside)) << outside.toStdString();
    EXPECT_TRUE(page.contains(u"http://idle.example/?a=1&amp;b=&quot;&lt;x&gt;&quot;,y"_s));
    EXPECT_LT(page.indexOf(u"<h2>Totals</h2>"_s), page.indexOf(u"<h2>How it is counted</h2>"_s));
    EXPECT_TRUE(page.contains(u"nearest rank"_s));
    EXPECT_EQ(csvLines(figures).at(3), u"3,\"http://idle.example/?a=1&b=\"\"<x>\"\",y\",0,0,0,,0,0,0,,,"_s);
}

} // namespace
} // namespace sentrel::test
