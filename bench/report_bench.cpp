// Report benchmark: a log of 1,000,000 checks of one local day over 10,000
// addresses, with response times; times the HTML report of that day (its
// grouping query with the per-address uptime and average), one site's
// history as the counters dialog reads it, and a period report of that day
// (every site's figures and the page) as Report... makes it. Each figure is
// the median of several timed runs after a warm-up; the last line counts the
// figures that meet their targets. --zone NAME runs the day in that time zone instead of
// the machine's, its figures named with "_zone": a day away from UTC spans two
// UTC dates, each read with a test of the rows' times.
#include "base/clock.h"
#include "base/timestamp.h"
#include "bench_figures.h"
#include "bench_insert.h"
#include "bench_run.h"
#include "report/day_results.h"
#include "report/period_report.h"
#include "report/site_history.h"
#include "report/status_report.h"
#include "store/password_protector.h"
#include "store/sqlite_connection.h"
#include "store/store.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <cstdio>
#include <random>
#include <string>

using namespace sentrel;
using namespace sentrel::bench;

namespace {

constexpr int addressCount = 10000;
constexpr int logRowCount = 1000000;
constexpr qint64 daySeconds = 24 * 3600;

void populate(m &store, const QDateTime &dayStart)
{
    SqliteConnection &connection = store.connection();
    connection.execute(QStringLiteral("BEGIN"));
    BulkInsert insert(connection.handle(),
        "insert into log (idSite,url,status,errCode,errDescription,content,dateStamp,"
        "responseMs,httpStatus,certDays) values (?,?,?,?,?,null,?,?,?,?)");
    std::mt19937 random(18);
    std::uniform_int_distribution<int> milliseconds(20, 2000);
    const qint64 first = dayStart.toSecsSinceEpoch();
    for (int row = 0; row < logRowCount; ++row) {
        const int site = 1 + row % addressCount;
        const bool up = random() % 20 != 0;
        insert.bind(1, site);
        insert.bind(2, "https://www.shop" + std::to_string(site) + ".example.com/health");
        insert.bind(3, up ? 1 : 0);
        insert.bind(4, up ? 0 : 12002);
        insert.bind(5, up ? std::string() : std::string("The request timed out"));
        const QDateTime at = QDateTime::fromSecsSinceEpoch(
            first + daySeconds * row / logRowCount, QTimeZone::utc());
        insert.bind(6, timestamp::toStored(at).toStdString());
        if (up) {
            insert.bind(7, milliseconds(random));
            insert.bind(8, 200);
            insert.bind(9, 60);
        } else {
            insert.bindNull(7);
            insert.bindNull(8);
            insert.bindNull(9);
        }
        insert.run();
    }
    connection.execute(QStringLiteral("COMMIT"));
}

int run(const QString &directory, const std::string &suffix)
{
    const PasswordProtector protector(PasswordProtector::generateKey());
    const QDateTime dayStart = QDate::currentDate().startOfDay().toUTC();
    const ManualClock clock(dayStart.addSecs(daySeconds - 60));
    m store(directory, protector, clock);

    const auto populateStart = SteadyClock::now();
    populate(store, dayStart);
    printFigure(("report_populate" + suffix).c_str(), millisecondsSince(populateStart) / 1000, "s");

    Targets targets;
    // The heavier page: with the table of each address's uptime and average.
    store.setControl(QStringLiteral("reportUptime"), true);
    StatusReport report(store);
    qsizetype length = 0;
    targets.measure(("report_build" + suffix).c_str(),
        medianMilliseconds(1, 5, [&] { length = report.buildReport().size(); }), 300);
    std::fprintf(stderr, "report: %lld characters\n", static_cast<long long>(length));
    printFigure(("report_grouping" + suffix).c_str(),
        medianMilliseconds(1, 5, [&] { dayResults(store.connection(), clock.nowUtc()); }), "ms");
    targets.measure(("report_siteHistory" + suffix).c_str(),
        medianMilliseconds(2, 21,
            [&] {
                siteHistory(store.connection(),
                    QStringLiteral("https://www.shop1.example.com/health"), clock.nowUtc());
            }),
        20);
    // A period report of that day as Report... makes it: every site's
    // figures and the HTML page, read through a connection of its own.
    const std::unique_ptr<SqliteConnection> reader = store.openReader();
    const QDate day = dayStart.toLocalTime().date();
    qsizetype periodLength = 0;
    targets.measure(("report_period_1m" + suffix).c_str(),
        medianMilliseconds(1, 5,
            [&] {
                const PeriodReport period = periodReport(*reader, day, day, clock.nowUtc());
                periodLength = periodReportHtml(period, clock.nowUtc()).size();
            }),
        1000);
    std::fprintf(stderr, "period report: %lld characters\n", static_cast<long long>(periodLength));
    targets.print("report");
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication::setApplicationName(QStringLiteral("sentrel-bench-report"));
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    std::string suffix;
    if (arguments.size() == 3 && arguments.at(1) == QLatin1String("--zone")) {
        if (!QTimeZone(arguments.at(2).toLatin1()).isValid()) {
            std::fprintf(stderr, "--zone wants a time zone name, such as America/New_York\n");
            return 2;
        }
        // Local time follows TZ from here on.
        qputenv("TZ", arguments.at(2).toLatin1());
        suffix = "_zone";
    } else if (arguments.size() != 1) {
        std::fprintf(stderr, "usage: %s [--zone NAME]\n", argv[0]);
        return 2;
    }
    return runInTemporaryDirectory(
        [&](const QString &directory) { return run(directory, suffix); });
}
