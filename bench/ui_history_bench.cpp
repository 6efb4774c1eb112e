// History panel benchmark: a check log of 1,000,000 rows, every one a check of
// the shown site over the last 30 days (one every 2.6 s, a tenth unanswered);
// times the counters dialog's history panel loading that history (its uptimes
// over 24 hours, 7 and 30 days, its response time figures and chart) on the
// offscreen platform, as it does each time it is shown, and with the chart
// over 7 days. Each figure is the median of several timed runs after a
// warm-up; the last line counts the figures that meet their targets.
#include "base/clock.h"
#include "base/timestamp.h"
#include "bench_figures.h"
#include "bench_insert.h"
#include "bench_run.h"
#include "store/password_protector.h"
#include "store/sqlite_connection.h"
#include "ui/site_editor/site_history_panel.h"
#include "store/store.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QTimeZone>

#include <cstdio>
#include <random>
#include <stdexcept>
#include <string>

using namespace sentrel;
using namespace sentrel::bench;

namespace {

constexpr int logRowCount = 1000000;
constexpr qint64 monthSeconds = 30 * 24 * 3600;
const QString shownUrl = QStringLiteral("https://www.shop1.example.com/health");

// The checks, evenly over the last 30 days.
void populate(m &store, const QDateTime &now)
{
    SqliteConnection &connection = store.connection();
    connection.execute(QStringLiteral("BEGIN"));
    BulkInsert insert(connection.handle(),
        "insert into log (idSite,url,status,errCode,errDescription,content,dateStamp,"
        "responseMs,httpStatus,certDays) values (?,?,?,?,?,null,?,?,?,null)");
    std::mt19937 random(30);
    std::uniform_int_distribution<int> milliseconds(20, 2000);
    const qint64 first = now.toSecsSinceEpoch() - monthSeconds;
    for (int row = 0; row < logRowCount; ++row) {
        const bool up = random() % 10 != 0;
        insert.bind(1, 1);
        insert.bind(2, shownUrl.toStdString());
        insert.bind(3, up ? 1 : 0);
        insert.bind(4, up ? 0 : 12002);
        insert.bind(5, up ? std::string() : std::string("The request timed out"));
        const QDateTime at = QDateTime::fromSecsSinceEpoch(
            first + monthSeconds * row / logRowCount, QTimeZone::utc());
        insert.bind(6, timestamp::toStored(at).toStdString());
        if (up) {
            insert.bind(7, milliseconds(random));
            insert.bind(8, 200);
        } else {
            insert.bindNull(7);
            insert.bindNull(8);
        }
        insert.run();
    }
    connection.execute(QStringLiteral("COMMIT"));
}

int run(const QString &directory)
{
    const PasswordProtector protector(PasswordProtector::generateKey());
    const ManualClock clock(QDateTime::currentDateTimeUtc());
    m store(directory, protector, clock);
    const qint16 id = store.addSite();
    store.updateSites(
        id, shownUrl, QStringLiteral("get"), true, 1, false, QString(), QString(), QString());

    const auto populateStart = SteadyClock::now();
    populate(store, clock.nowUtc());
    printFigure("ui_history_populate", millisecondsSince(populateStart) / 1000, "s");

    SiteHistoryPanel panel(store, id);
    panel.show();
    const auto loaded = [&panel] {
        const QString day = panel.findChild<QLabel *>(QStringLiteral("lblUptimeDay"))->text();
        if (day == QStringLiteral("no data"))
            throw std::runtime_error("the panel shows no uptime");
    };
    Targets targets;
    targets.measure("ui_history_1m",
        medianMilliseconds(2, 11,
            [&] {
                panel.reload();
                loaded();
            }),
        100);
    // The chart over 7 days, one point an hour.
    panel.findChild<QComboBox *>(QStringLiteral("cboSpan"))
        ->setCurrentText(QStringLiteral("7 days"));
    targets.measure("ui_history_1m_week",
        medianMilliseconds(2, 11,
            [&] {
                panel.reload();
                loaded();
            }),
        100);
    targets.print("ui_history");
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication::setApplicationName(QStringLiteral("sentrel-bench-ui-history"));
    QApplication app(argc, argv);
    return runInTemporaryDirectory(run);
}
