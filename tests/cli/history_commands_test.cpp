// --evidence and --report: their command lines, and what they print or write.
#include "cli/command_line.h"
#include "cli/evidence_command.h"
#include "cli/report_command.h"
#include "report/period_report.h"
#include "support/store_fixture.h"

#include <QFile>

using namespace Qt::Literals::StringLiterals;

// Only the initialiser matters; the value itself is not read. It runs before main, so the time
// zone is set before a test converts a time. The evidence list prints local times, and the
// expected +01:00 holds because Berlin is still on winter time on 10 March 2026.
static const bool inBerlin = [] {
    qputenv("TZ", "Europe/Berlin");
    return true;
}();

namespace sentrel::cli {
namespace {

TEST(HistoryCommandLineTest, TheLineHoldsWhatTheCommandsNeed)
{
    const CommandLine report = parseCommandLine({u"sentrel"_s, u"--report"_s, u"2026-03-01"_s,
        u"2026-03-31"_s, u"--format"_s, u"csv"_s, u"--output"_s, u"out.csv"_s});
    EXPECT_EQ(report.reportFrom, QDate(2026, 3, 1));
    EXPECT_EQ(report.reportTo, QDate(2026, 3, 31));
    EXPECT_EQ(report.reportFormat, u"csv"_s);
    EXPECT_EQ(report.reportOutput, u"out.csv"_s);
    // A report without --format is HTML; the parser fills in the default, so the command gets a
    // usable format either way.
    EXPECT_EQ(parseCommandLine({u"sentrel"_s, u"--report"_s, u"2026-03-01"_s, u"2026-03-31"_s})
                  .reportFormat,
        u"html"_s);
    const CommandLine evidence
        = parseCommandLine({u"sentrel"_s, u"--evidence"_s, u"7"_s, u"--show"_s, u"3"_s});
    EXPECT_EQ(evidence.evidenceSite, 7);
    EXPECT_EQ(evidence.evidenceShown, 3);
    // The first day lies one day after the last. The error has to quote the offending date so that
    // the user sees which value was read.
    const CommandLine refused
        = parseCommandLine({u"sentrel"_s, u"--report"_s, u"2026-03-02"_s, u"2026-03-01"_s});
    EXPECT_TRUE(refused.error.contains(u"2026-03-02"_s)) << refused.error.toStdString();
    // Checked on the --report line, so the help text has to be filled in for lines that did not
    // ask for help too.
    for (const char *option : {"--evidence", "--show", "--report", "--format", "--output"})
        EXPECT_TRUE(report.helpText.contains(QLatin1String(option))) << option;
}

class HistoryCommandTest : public test::StoreTest
{
protected:
    // Fills in only the site, the time and the reason. The reset row below relies on the other
    // defaults: it is listed as a failure, with "-" for its status and 0 bytes.
    Evidence row(qint16 idSite, const QString &at, const QString &reason)
    {
        Evidence evidence;
        evidence.idSite = idSite;
        // The text is UTC, so 02:12:05 here appears as 03:12:05+01:00 in the list.
        evidence.at = test::utcAt(at);
        evidence.reason = reason;
        return evidence;
    }
};

// Newest first, a line each; --show N the Nth whole: status line and
// headers, a blank line, the body.
TEST_F(HistoryCommandTest, EvidenceListsTheRowsAndShowsOneWhole)
{
    const qint16 id = store->addSite();
    Evidence reset = row(id, u"2026-03-10 02:12:05"_s, u"The server closed the connection"_s);
    store->keepEvidence(reset);
    Evidence down = row(id, u"2026-03-10 03:12:40"_s, u"content differs"_s);
    down.kind = Evidence::Kind::Failure;
    down.httpStatus = 503;
    down.statusLine = u"HTTP/1.1 503 Service Unavailable"_s;
    down.headers = "Retry-After: 120\r\nSet-Cookie: [hidden]\r\n";
    down.body = "<h1>Down for maintenance</h1>";
    // Larger than the 29 bytes of body kept above, which shows that the list prints this field and
    // not the length of the stored body.
    down.bodyBytes = 70000;
    store->keepEvidence(down);
    Evidence changed = row(id, u"2026-03-10 04:00:00"_s, u"pattern not found: Add to cart"_s);
    changed.kind = Evidence::Kind::Change;
    changed.httpStatus = 200;
    changed.bodyBytes = 12;
    store->keepEvidence(changed);

    // A last argument of 0 asks for the list; from 1 on it picks a single row.
    const CommandOutput list = evidenceCommand(*store, id, 0);
    EXPECT_EQ(list.exitCode, 0);
    // The rows were kept oldest first and come out reversed. Each line holds the time, kind,
    // status, reason and body size.
    EXPECT_EQ(list.out,
        QByteArray("2026-03-10T05:00:00+01:00 change 200 pattern not found: Add to cart 12\n"
                   "2026-03-10T04:12:40+01:00 failure 503 content differs 70000\n"
                   "2026-03-10T03:12:05+01:00 failure - The server closed the connection 0\n"));
    EXPECT_TRUE(list.err.isEmpty());

    // Counted from the newest, 1 is the change, 2 the 503 and 3 the closed connection.
    const CommandOutput shown = evidenceCommand(*store, id, 2);
    EXPECT_EQ(shown.exitCode, 0);
    // The stored headers end in CRLF but are printed with plain newlines, and the body gets a
    // newline at its end.
    EXPECT_EQ(shown.out,
        QByteArray("HTTP/1.1 503 Service Unavailable\nRetry-After: 120\nSet-Cookie: [hidden]\n\n"
                   "<h1>Down for maintenance</h1>\n"));
    // This row has no status line, headers or body, so only one newline is left.
    EXPECT_EQ(evidenceCommand(*store, id, 3).out, QByteArray("\n"));

    // One past the three rows: the command fails, prints nothing to standard output and says how
    // many there are.
    const CommandOutput tooFar = evidenceCommand(*store, id, 4);
    EXPECT_EQ(tooFar.exitCode, 1);
    EXPECT_TRUE(tooFar.out.isEmpty());
    EXPECT_TRUE(tooFar.err.contains(u"it has 3"_s)) << tooFar.err.toStdString();
    const CommandOutput noSite = evidenceCommand(*store, 99, 0);
    EXPECT_EQ(noSite.exitCode, 1);
    EXPECT_EQ(noSite.err, u"There is no site 99."_s);
    // A site without evidence gives an empty list, unlike site 99, which is an error.
    EXPECT_EQ(evidenceCommand(*store, store->addSite(), 0).out, QByteArray());
}

TEST_F(HistoryCommandTest, ReportGoesToStandardOutputOrWholeIntoItsFile)
{
    const qint16 id = store->addSite();
    const QDate day(2026, 3, 10);

    // An empty path sends the report to standard output. The same day twice is a period of one
    // day.
    const CommandOutput csv = reportCommand(*store, day, day, u"csv"_s, {}, clock.nowUtc());
    EXPECT_EQ(csv.exitCode, 0);
    // The site was never checked: its counts are 0, while other fields stay empty instead of
    // claiming a number. Lines end in CRLF, the header's included.
    EXPECT_EQ(csv.out,
        QByteArray(periodCsvHeader) + "\r\n" + QByteArray::number(id)
            + ",http://localhost,0,0,0,,0,0,0,,,\r\n");

    const QString file = dir.file(u"march.html"_s);
    const CommandOutput html = reportCommand(*store, day, day, u"html"_s, file, clock.nowUtc());
    EXPECT_EQ(html.exitCode, 0) << html.err.toStdString();
    EXPECT_TRUE(html.out.isEmpty());
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.readAll().startsWith("<!DOCTYPE html>"));

    // The parent directory does not exist, so writing must fail, with the path in the error and no
    // file left behind.
    const QString nowhere = dir.file(u"no such directory/march.html"_s);
    const CommandOutput failed = reportCommand(*store, day, day, u"html"_s, nowhere, clock.nowUtc());
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_TRUE(failed.err.contains(nowhere)) << failed.err.toStdString();
    EXPECT_FALSE(QFile::exists(nowhere));
}

} // namespace
} // namespace sentrel::cli
