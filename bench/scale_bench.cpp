// The store and the main window at the store's limit: 32,767 sites, each with
// a 50 kB reference text and last page stored. 2,000 of them are active, on
// the local server of the pass benchmarks (answers after 10 ms with 50 kB
// pages), the rest inactive. Figures, printed as "name=value unit":
//   store_dueSites_32767      reading the due sites with every site active and due
//   ui_startup_32767          constructing the window until the status line reads "Ready ..."
//   ui_filter_32767           one keystroke in the filter box, with its repaint
//   ui_sort_32767             one sort by a column's header, with its repaint
//   ui_pass_stall_32767       the longest event-loop stall during a steady pass of the active sites
//   ui_pass_peak_rss_32767    the process's peak resident memory
//   import_32767              importing a list of 32,767 addresses into an empty store
// then "scale_targets_met=N/M". The window is shown on the platform the
// program is given (offscreen by default; bench/run gives it Xvfb where it
// can). The program reports figures, it does not fail on them.
#include "base/clock.h"
#include "bench_insert.h"
#include "bench_pass.h"
#include "bench_run.h"
#include "bench_server.h"
#include "bench_settle.h"
#include "bench_stall.h"
#include "cli/site_import.h"
#include "engine/check_engine.h"
#include "store/password_protector.h"
#include "store/sqlite_connection.h"
#include "store/store.h"
#include "ui/main_window/main_window.h"

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

using namespace sentrel;
using namespace sentrel::bench;

namespace {

constexpr int siteCount = 32767;
constexpr int activeCount = 2000;
constexpr int pageBytes = 50 * 1024;
constexpr int answerDelayMs = 10;
constexpr int passLimitMs = 10 * activeCount / CheckEngine::maxSockets * answerDelayMs + 120000;

using App = StallWatching<QApplication>;

std::string pageText(int seed)
{
    std::string page = "<html><body><h1>Site " + std::to_string(seed) + "</h1>";
    while (page.size() < static_cast<size_t>(pageBytes))
        page += "<p>Lorem ipsum dolor sit amet, consectetur adipiscing elit " + std::to_string(seed)
            + "</p>\n";
    page.resize(pageBytes);
    return page;
}

void populate(const QString &directory, const QByteArray &key, const ServerProcess &server)
{
    m store(directory, PasswordProtector(key), Clock::system());
    SqliteConnection &connection = store.connection();
    connection.execute(QStringLiteral("BEGIN"));
    {
        BulkInsert site(connection.handle(),
            "insert into sites (idSite,url,method,active,tInterval,tags) values (?,?,'get',1,1,?)");
        BulkInsert pages(connection.handle(),
            "insert into sitePages (idSite,content_compare,content_runtime) values (?,?,?)");
        for (int i = 1; i <= siteCount; ++i) {
            site.bind(1, i);
            site.bind(2, server.url(QStringLiteral("/site/%1").arg(i)).toStdString());
            site.bind(3, std::string(i % 3 ? "shop" : "blog") + (i % 2 ? ", eu" : ", us"));
            site.run();
            if (i <= activeCount)
                continue; // their first pass sets their pages
            const std::string page = pageText(i);
            pages.bind(1, i);
            pages.bind(2, page);
            pages.bind(3, page);
            pages.run();
        }
    }
    connection.execute(QStringLiteral("COMMIT"));
}

void setActive(m &store, bool all)
{
    store.connection().run(all ? QStringLiteral("update sites set active = 1")
                               : QStringLiteral("update sites set active = (idSite <= ?)"),
        all ? std::initializer_list<QVariant>{} : std::initializer_list<QVariant>{activeCount});
}

double importList(Targets &targets)
{
    QTemporaryDir directory;
    const PasswordProtector protector(PasswordProtector::generateKey());
    m store(directory.path(), protector, Clock::system());
    const QString path = directory.filePath(QStringLiteral("sites.txt"));
    QFile list(path);
    if (!list.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write the list");
    for (int i = 1; i <= siteCount; ++i)
        list.write(QStringLiteral("https://www.shop%1.example.com/health\n").arg(i).toUtf8());
    list.close();
    const auto start = SteadyClock::now();
    const cli::ImportPlan plan = cli::planImportFile(path, store);
    const QList<qint16> added = cli::applyImport(plan, store);
    const double ms = millisecondsSince(start);
    if (added.size() != siteCount)
        throw std::runtime_error("the import added " + std::to_string(added.size()) + " sites");
    targets.measure("import_32767", ms, 2000);
    return ms;
}

int run(App &app, const QString &directory)
{
    ServerProcess server(QStringLiteral("sentrel-bench-http-server"),
        {QStringLiteral("--delay-ms"), QString::number(answerDelayMs),
            QStringLiteral("--page-bytes"), QString::number(pageBytes),
            QStringLiteral("--header-bytes"), QStringLiteral("500")});
    const QByteArray key = PasswordProtector::generateKey();
    const auto populateStart = SteadyClock::now();
    populate(directory, key, server);
    std::fprintf(stderr, "scale: %d sites with 50 kB pages populated in %.1f s on %s\n", siteCount,
        millisecondsSince(populateStart) / 1000, qPrintable(QGuiApplication::platformName()));

    Targets targets;
    {
        m store(directory, PasswordProtector(key), Clock::system());
        setActive(store, true);
        qsizetype due = 0;
        targets.measure("store_dueSites_32767",
            medianMilliseconds(2, 9, [&] { due = store.dueSites(0).size(); }), 20);
        if (due != siteCount)
            throw std::runtime_error("dueSites answered " + std::to_string(due) + " sites");
        setActive(store, false);
    }

    master::Setup setup;
    setup.programDirectory = directory;
    setup.passwordKey = key;
    std::unique_ptr<master> window;
    targets.measure("ui_startup_32767",
        medianMilliseconds(
            1, 3,
            [&] {
                window = std::make_unique<master>(setup);
                if (window->findChild<QLabel *>(QStringLiteral("lStatus"))->text()
                    != QStringLiteral("Ready ..."))
                    throw std::runtime_error("start-up did not end ready");
            },
            [&] {
                window.reset();
                settle();
            }),
        1000);
    window->show();
    settle();
    auto *grid = window->findChild<QTableView *>(QStringLiteral("grid1"));
    auto *filter = window->findChild<QLineEdit *>(QStringLiteral("tFilter"));
    if (grid->model()->rowCount() != siteCount)
        throw std::runtime_error("the grid does not show every site");

    // One keystroke: the filter narrows (or widens again) as one types.
    const QStringList typed{QStringLiteral("s"), QStringLiteral("si"), QStringLiteral("sit"),
        QStringLiteral("site/"), QStringLiteral("site/1"), QStringLiteral("site/12")};
    int keystroke = 0;
    targets.measure("ui_filter_32767",
        medianMilliseconds(2, 11,
            [&] {
                filter->setText(typed[keystroke++ % typed.size()]);
                grid->viewport()->repaint();
            }),
        50);
    filter->clear();
    settle();

    int sorts = 0;
    targets.measure("ui_sort_32767",
        medianMilliseconds(1, 7,
            [&] {
                const int column = 1 + sorts % 4; // URL, Up, Down, Time Of Last Test
                grid->sortByColumn(column, sorts++ % 2 ? Qt::DescendingOrder : Qt::AscendingOrder);
                grid->viewport()->repaint();
            }),
        200);
    grid->sortByColumn(-1, Qt::AscendingOrder);
    settle();

    CheckEngine &engine = window->engine();
    timePass(
        engine,
        [&] {
            engine.startChecking();
            engine.tmrCheckSites().stop();
        },
        passLimitMs);
    settle();
    app.startWatching();
    const PassCost steady = timePass(
        engine, [&] { engine.checkSites(1); }, passLimitMs);
    const double stall = app.stopWatching();
    engine.stopChecking();
    std::fprintf(stderr, "scale: steady pass of %d sites %.0f ms wall, %.0f ms CPU; longest: %s\n",
        activeCount, steady.wallMs, steady.cpuMs, qPrintable(app.longestWhat()));
    targets.measure("ui_pass_stall_32767", stall, 50);
    window.reset();
    settle();

    importList(targets);
    const double peakRss = peakRssMegabytes();
    printFigure("ui_pass_peak_rss_32767", peakRss, "MB");
    targets.add(peakRss < 150.0);
    targets.print("scale");
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    App app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("sentrel-bench-scale"));
    return runInTemporaryDirectory(
        [&app](const QString &directory) { return run(app, directory); });
}
