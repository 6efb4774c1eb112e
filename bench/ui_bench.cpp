// Main window benchmark: with 10,000 sites (3 POST variables each) in the
// database, times the window's start-up (constructing it until the status line
// reads "Ready ...") and one init (refilling and recolouring the grid) on the
// offscreen platform. Each figure is the median of several timed runs after a
// warm-up, printed as "name=value unit"; then the count of figures that meet
// their targets. The program reports figures, it does not fail on them.
#include "base/clock.h"
#include "bench_figures.h"
#include "bench_insert.h"
#include "bench_run.h"
#include "bench_settle.h"
#include "store/password_protector.h"
#include "store/sqlite_connection.h"
#include "store/store.h"
#include "store/store_error.h"
#include "ui/main_window/main_window.h"

#include <QApplication>
#include <QDateTime>
#include <QLabel>
#include <QTableView>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace sentrel;

namespace {

constexpr int siteCount = 10000;
constexpr int postVarsPerSite = 3;

using namespace sentrel::bench;

// The store makes the schema; the rows go in through reused statements in one
// transaction. A tenth of the sites are inactive and a tenth of the rest down,
// so all three row colours are drawn.
void populate(const QString &directory, const PasswordProtector &protector, const Clock &clock)
{
    static const std::array<const char *, 6> paths
        = {"/", "/health", "/login.php", "/api/v2/status", "/index.html", "/search?q=monitor"};
    const qint64 now = clock.nowUtc().toSecsSinceEpoch();
    m store(directory, protector, clock);
    SqliteConnection &connection = store.connection();
    connection.execute(QStringLiteral("BEGIN"));
    {
        BulkInsert site(connection.handle(),
            "insert into sites (idSite,url,method,active,tInterval,lastChecked,alertEmail,email,"
            "status,success,failure) values (?,?,?,?,?,?,0,'',?,?,?)");
        BulkInsert postVar(
            connection.handle(), "insert into postVars (idSite,pname,pvalue) values (?,?,?)");
        for (int i = 1; i <= siteCount; ++i) {
            site.bind(1, i);
            site.bind(2,
                "https://www.shop" + std::to_string(i) + ".example.com"
                    + paths[static_cast<size_t>(i) % paths.size()]);
            site.bind(3, std::string(i % 5 == 0 ? "POST" : "GET"));
            site.bind(4, i % 10 != 7 ? 1 : 0);
            site.bind(5, 5 + i % 60);
            const QDateTime checked
                = QDateTime::fromSecsSinceEpoch(now - (i * 37) % 14400, Qt::UTC);
            site.bind(6, checked.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString());
            site.bind(7, i % 10 != 3 ? 1 : 0);
            site.bind(8, (i * 7919) % 5000);
            site.bind(9, (i * 31) % 250);
            site.run();
            for (int v = 1; v <= postVarsPerSite; ++v) {
                postVar.bind(1, i);
                postVar.bind(2, "name" + std::to_string(v));
                postVar.bind(3, "value-" + std::to_string(i * v));
                postVar.run();
            }
        }
    }
    connection.execute(QStringLiteral("COMMIT"));
}

int run(const QString &directory)
{
    const QByteArray key = PasswordProtector::generateKey();
    const ManualClock clock(QDateTime::currentDateTimeUtc());
    const auto populateStart = SteadyClock::now();
    populate(directory, PasswordProtector(key), clock);
    std::fprintf(stderr, "ui: %d sites populated in %.1f s\n", siteCount,
        millisecondsSince(populateStart) / 1000);

    master::Setup setup;
    setup.programDirectory = directory;
    setup.passwordKey = key;
    setup.clock = &clock;

    std::unique_ptr<master> window;
    // The status line and the grid, found by their control names.
    auto check = [&window] {
        const QString status = window->findChild<QLabel *>(QStringLiteral("lStatus"))->text();
        if (status != QStringLiteral("Ready ..."))
            throw std::runtime_error("start-up ended on \"" + status.toStdString() + '"');
        const int rows = window->findChild<QTableView *>(QStringLiteral("grid1"))->model()->rowCount();
        if (rows != siteCount)
            throw std::runtime_error("the grid holds " + std::to_string(rows) + " rows");
    };

    Targets targets;

    // Start-up: the window is built and Form_Load runs in the constructor.
    targets.measure("ui_startup",
        medianMilliseconds(
            1, 5,
            [&] {
                window = std::make_unique<master>(setup);
                check();
            },
            [&] {
                window.reset();
                settle();
            }),
        1000);

    // init on the window as the user has it: shown and laid out.
    window->show();
    settle();
    targets.measure("ui_init",
        medianMilliseconds(
            2, 9, [&] { window->init(); }, settle),
        300);
    check();
    window.reset();
    settle();

    targets.print("ui");
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication::setApplicationName(QStringLiteral("sentrel-bench-ui"));
    QApplication app(argc, argv);
    return runInTemporaryDirectory(run);
}
