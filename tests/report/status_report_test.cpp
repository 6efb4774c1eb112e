/*
 * Logs checks at chosen local times, writes the report and compares the HTML page line by line
 * with one put together from the same building blocks: time line, address table, three totals
 * tables and, when its setting is on, the uptime table. The fixture puts the clock back to the
 * report time after each logged check, so the page is for that local day unless a test moves the
 * clock itself. The last tests turn to the files: replacing an older page, copying the pictures
 * and failing to write.
 */
#include "report_fixture.h"
#include "store/store_error.h"

using namespace Qt::Literals::StringLiterals;

// The report runs in a zone fourteen hours from UTC, so that the local day and
// the UTC day of its checks differ.
static const bool farFromUtc = [] {
    // Set during static initialisation, before a fixture turns local times into UTC. At UTC+14 the
    // local 10 June runs from 9 June 10:00 to 10 June 10:00 UTC, so a report that selected by UTC
    // date would count the wrong checks.
    qputenv("TZ", "Pacific/Kiritimati");
    return true;
}();

namespace sentrel::test {
namespace {

const QString tableStart = u"<table width=500 border=1 cellpadding=2 cellspacing=0>"_s;

// One address row as its five lines. The bar is passed as ready markup and url as it should appear
// on the page, already escaped if it needs to be.
QStringList urlRow(const QString &colour, const QString &url, int total, const QString &bar)
{
    return {u"<tr bgcolor=#"_s + colour + u">"_s, u"   <td>"_s + url + u"</td>"_s,
        u"   <td>"_s + QString::number(total) + u"</td>"_s, u"   <td>"_s + bar + u"</td>"_s,
        u"</tr>"_s};
}

const QStringList urlHeader{
    u"<tr>"_s, u"   <td>url</td>"_s, u"   <td>total</td>"_s, u"   <td>status</td>"_s, u"</tr>"_s};

// An address gets one row per result, and the day runs from local midnight up to, but not
// including, the next.
TEST_F(ReportTest, DayWithOneUrlUpThreeTimesAndDownOnce)
{
    const QString url = u"http://shop.example/"_s;
    logAt(localAt(0, QTime(0, 0, 0)), url, true);
    logAt(localAt(0, QTime(9, 15, 0)), url, false);
    logAt(localAt(0, QTime(15, 45, 19)), url, true, 2);
    // One second before local midnight is 09:59:59 UTC on 9 June, the same UTC date as the first
    // check above, yet it belongs to yesterday's report.
    logAt(localAt(-1, QTime(23, 59, 59)), url, false, 3);
    logAt(localAt(-1, QTime(12, 0, 0)), u"http://old.example/"_s, true);
    // The first moment of tomorrow is already outside, though its UTC date, 10 June, is that of
    // the checks at 15:45:19.
    logAt(localAt(1, QTime(0, 0, 0)), url, true);

    const QStringList lines = reportLines();

    const QStringList red = urlRow(u"d0d0d0"_s, url, 1, u"<img height=12 width=6 src=red.jpg>"_s)
        + urlRow(u"e0e0e0"_s, url, 3, u"<img height=12 width=8 src=green.jpg>"_s);
    const QStringList green
        = urlRow(u"d0d0d0"_s, url, 3, u"<img height=12 width=8 src=green.jpg>"_s)
        + urlRow(u"e0e0e0"_s, url, 1, u"<img height=12 width=6 src=red.jpg>"_s);
    const QStringList head = QStringList{reportTimeLine(), tableStart} + urlHeader;
    const QStringList tail = QStringList{u"</table>"_s} + totals(4, 1, 3);
    const QStringList redFirst = head + red + tail;
    const QStringList greenFirst = head + green + tail;
    // Either order of the two results is accepted, as long as the colours follow position and not
    // result. On a mismatch with both, the differences are shown against the order with red first.
    if (lines != greenFirst) {
        EXPECT_EQ(shown(lines), shown(redFirst));
    }
}

// The checks made inside a maintenance window count nowhere in the report.
TEST_F(ReportTest, ChecksInsideAMaintenanceWindowAreLeftOut)
{
    const QString url = u"http://shop.example/"_s;
    logAt(localAt(0, QTime(9, 0, 0)), url, true);
    logInWindowAt(localAt(0, QTime(9, 10, 0)), url, false);
    logInWindowAt(localAt(0, QTime(9, 20, 0)), url, true);
    // An address checked only inside a window gets no row at all, not one with a total of 0.
    logInWindowAt(localAt(0, QTime(9, 30, 0)), u"http://other.example/"_s, false);

    const QStringList expected = QStringList{reportTimeLine(), tableStart} + urlHeader
        + urlRow(u"d0d0d0"_s, url, 1, u"<img height=12 width=6 src=green.jpg>"_s)
        + QStringList{u"</table>"_s} + totals(1, 0, 1);
    EXPECT_EQ(shown(reportLines()), shown(expected));
}

TEST_F(ReportTest, EmptyDayHasAnEmptyUrlTableAndZeroTotals)
{
    logAt(localAt(-1, QTime(23, 59, 59)), u"http://shop.example/"_s, false);
    logAt(localAt(-1, QTime(8, 0, 0)), u"http://shop.example/"_s, true);

    // Without rows the address table loses its header as well, leaving just its opening and
    // closing lines, while the totals tables stay and show 0.
    const QStringList expected
        = QStringList{reportTimeLine(), tableStart, u"</table>"_s} + totals(0, 0, 0);
    EXPECT_EQ(shown(reportLines()), shown(expected));
}

struct BarCase
{
    int total;
    bool status;
    QString bar;
};

void PrintTo(const BarCase &c, std::ostream *os)
{
    *os << c.total << (c.status ? " up" : " down");
}

class ReportBarTest : public ReportTest, public ::testing::WithParamInterface<BarCase>
{
};

TEST_P(ReportBarTest, BarIsTotalPlusFiveAtMostHundred)
{
    const BarCase &c = GetParam();
    logAt(localAt(0, QTime(10, 0, 0)), u"http://shop.example/"_s, c.status, c.total);

    const QStringList lines = reportLines();

    ASSERT_GE(lines.size(), 12);
    // The time line, the table start and the five header lines take indexes 0 to 6, so the only
    // address row is 7 to 11 and the rest of the page starts at 12.
    EXPECT_EQ(shown(lines.mid(7, 5)),
        shown(urlRow(u"d0d0d0"_s, u"http://shop.example/"_s, c.total, c.bar)));
    EXPECT_EQ(lines.mid(12),
        QStringList{u"</table>"_s}
            + totals(c.total, c.status ? 0 : c.total, c.status ? c.total : 0));
}

// The width is min(total + 5, 100): 94 gives 99, 95 is the first to reach 100, and 96 and 140 stay
// there. The picture depends on the result alone.
INSTANTIATE_TEST_SUITE_P(Totals, ReportBarTest,
    ::testing::Values(BarCase{1, true, u"<img height=12 width=6 src=green.jpg>"_s},
        BarCase{2, false, u"<img height=12 width=7 src=red.jpg>"_s},
        BarCase{94, true, u"<img height=12 width=99 src=green.jpg>"_s},
        BarCase{95, true, u"<img height=12 width=100 src=green.jpg>"_s},
        BarCase{96, false, u"<img height=12 width=100 src=red.jpg>"_s},
        BarCase{140, true, u"<img height=12 width=100 src=green.jpg>"_s}),
    [](const auto &info) {
        return "Total" + std::to_string(info.param.total) + (info.param.status ? "Up" : "Down");
    });

TEST_F(ReportTest, CellsAreHtmlEscaped)
{
    logAt(localAt(0, QTime(10, 0, 0)), u"http://shop.example/?q=<b>&x=\"1\"</td>"_s, true);

    const QStringList lines = reportLines();

    // Time line, table start, header, one row, table end, and three totals tables of eight lines
    // each: 37 lines.
    ASSERT_EQ(lines.size(), 1 + 1 + 5 + 5 + 1 + 24) << "the URL must not change the page";
    EXPECT_EQ(
        lines[8], u"   <td>http://shop.example/?q=&lt;b&gt;&amp;x=&quot;1&quot;&lt;/td&gt;</td>"_s);
}

TEST_F(ReportTest, RowColoursAlternateAndEveryTableStartsDark)
{
    for (const QString &url :
        {u"http://a.example/"_s, u"http://b.example/"_s, u"http://c.example/"_s})
        logAt(localAt(0, QTime(10, 0, 0)), url, true);

    QStringList colours;
    for (const QString &line : reportLines()) {
        if (line.startsWith(u"<tr bgcolor="_s))
            colours << line;
    }

    const QString dark = u"<tr bgcolor=#d0d0d0>"_s;
    const QString light = u"<tr bgcolor=#e0e0e0>"_s;
    // Three address rows alternate from dark, then each totals table begins again with its single
    // dark row. Header rows have no bgcolor and are not collected.
    EXPECT_EQ(colours, (QStringList{dark, light, dark, dark, dark, dark}));
}

// With its setting on, the page ends in a table of each address: its uptime
// counts all its checks of the local day, its average only those with a
// response time (a check with no answer has none). Without the setting the
// page is as the tests above show it, the table left out.
TEST_F(ReportTest, EachAddressHasItsUptimeAndAverageResponseTimeOfTheDay)
{
    EXPECT_FALSE(store->settings().reportUptime) << "off until it is asked for";
    changeSettings(*store, [](Settings &values) { values.reportUptime = true; });
    const QString shop = u"http://shop.example/"_s;
    const QString blog = u"http://blog.example/"_s;
    logAt(localAt(0, QTime(0, 0, 0)), shop, true, 2, 100);
    logAt(localAt(0, QTime(9, 0, 0)), shop, true, 1, 401);
    // The down check has no response time. It lowers the uptime to 3 of 4, or 75.0 %, but stays
    // out of the average: (100 + 100 + 401) / 3 is shown as 200, where counting it as 0 ms would
    // give 150.
    logAt(localAt(0, QTime(9, 5, 0)), shop, false, 1);
    logAt(localAt(-1, QTime(23, 59, 59)), shop, true, 5, 5000);
    logAt(localAt(0, QTime(12, 0, 0)), blog, false, 3);
    logAt(localAt(1, QTime(0, 0, 0)), blog, true, 1, 9);

    const QStringList lines = reportLines();

    // The blog address comes first although it was logged last. With no timed check it shows "no
    // data" instead of an average of 0.
    const QStringList expected
        = addressTable({{blog, u"0.0 %"_s, u"no data"_s}, {shop, u"75.0 %"_s, u"200"_s}});
    ASSERT_GE(lines.size(), expected.size());
    EXPECT_EQ(shown(lines.mid(lines.size() - expected.size())), shown(expected));
    EXPECT_EQ(lines.mid(lines.size() - expected.size() - 8, 8), countTable(u"Total Success"_s, 3))
        << "after the totals";

    changeSettings(*store, [](Settings &values) { values.reportUptime = false; });
    // The page shrinks by exactly the uptime table, so the setting changes nothing else in its
    // length.
    EXPECT_EQ(reportLines().size(), lines.size() - expected.size());
}

TEST_F(ReportTest, SecondReportReplacesTheFirst)
{
    for (const QString &url :
        {u"http://a.example/"_s, u"http://b.example/"_s, u"http://c.example/"_s})
        logAt(localAt(0, QTime(10, 0, 0)), url, true);
    reportLines();
    // This has to follow the logging, since logAt puts the clock back to the report time. Five
    // minutes into the next day, the three checks are yesterday's.
    clock.setNowUtc(localAt(1, QTime(0, 5, 0)));

    const QString page = StatusReport(*store).buildReport();
    EXPECT_EQ(StatusReport(*store).createReport(), reportPath());

    // The new page is shorter than the one it replaces, so comparing the whole file also shows
    // that no end of the old page is left behind.
    EXPECT_EQ(readBytes(reportPath()), page.toUtf8());
    EXPECT_FALSE(page.contains(u"example"_s)) << "the new day has no checks yet";
}

TEST_F(ReportTest, PicturesAreCopiedOnlyWhenMissing)
{
    QDir(dir.path()).mkdir(u"reports"_s);
    // The bytes differ from the fixture's "red picture", so an overwritten copy would show.
    writeBytes(dir.file(u"reports/red.jpg"_s), "the user's own red");
    writeBytes(dir.file(u"reports/notes.txt"_s), "kept");

    reportLines();

    EXPECT_EQ(readBytes(dir.file(u"reports/green.jpg"_s)), "green picture");
    EXPECT_EQ(readBytes(dir.file(u"reports/red.jpg"_s)), "the user's own red");
    EXPECT_EQ(readBytes(dir.file(u"reports/notes.txt"_s)), "kept");
}

TEST_F(ReportTest, UnwritableReportRaises)
{
    writeBytes(dir.file(u"reports"_s), "a file where the directory belongs");

    // The directory cannot be made where a plain file has its name, and the caller learns of it
    // through StoreError, not through an empty path.
    EXPECT_THROW(StatusReport(*store).createReport(), StoreError);
}

} // namespace
} // namespace sentrel::test
