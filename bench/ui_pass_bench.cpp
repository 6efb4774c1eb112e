// A check pass through the real main window, offscreen: 1,000 active sites on
// the local server of the pass benchmarks (a separate process) answering after
// 50 ms with 50 kB pages and about 600 bytes of response headers, all up, the
// check log on. The window is built and shown as at start-up; its engine runs
// one pass that sets every reference, then a second, measured, as monitoring
// runs day by day, with the window painting every result.
//
// Figures, printed as "name=value unit":
//   ui_pass_cpu_per_check  CPU time of the whole process (user + system, all
//                          threads) in the measured pass, per site checked
//   ui_pass_cpu_share      that CPU time as a share of the pass's wall time
//   ui_pass_peak_rss       the process's peak resident set size
// then "ui_pass_targets_met=N/M". Targets: CPU per check under 1.0 ms, CPU
// share under 10 %, peak RSS under 50 MB. The program reports figures, it
// does not fail on them.
#include "base/clock.h"
#include "bench_pass.h"
#include "bench_run.h"
#include "bench_settle.h"
#include "bench_server.h"
#include "engine/check_engine.h"
#include "store/password_protector.h"
#include "store/sqlite_connection.h"
#include "ui/main_window/main_window.h"
#include "store/store.h"

#include <QApplication>
#include <QString>
#include <QTableView>

#include <cstdio>
#include <memory>
#include <stdexcept>

using namespace sentrel;
using namespace sentrel::bench;

namespace {

constexpr int siteCount = 1000;
constexpr int answerDelayMs = 50;
constexpr int passLimitMs = 10 * siteCount / CheckEngine::maxSockets * answerDelayMs + 60000;

void populate(const QString &directory, const QByteArray &key, const ServerProcess &server)
{
    m store(directory, PasswordProtector(key), Clock::system());
    SqliteConnection &connection = store.connection();
    connection.execute(QStringLiteral("BEGIN"));
    for (int i = 1; i <= siteCount; ++i) {
        const qint16 id = store.addSite();
        store.updateSites(id, server.url(QStringLiteral("/site/%1").arg(i)), QStringLiteral("GET"),
            true, 1, false, QString(), QString(), QString());
    }
    connection.execute(QStringLiteral("COMMIT"));
    store.setControl(QStringLiteral("clogs"), true);
}

int run(const QString &directory)
{
    ServerProcess server(QStringLiteral("sentrel-bench-http-server"),
        {QStringLiteral("--delay-ms"), QString::number(answerDelayMs),
            QStringLiteral("--page-bytes"), QString::number(50 * 1024),
            QStringLiteral("--header-bytes"), QStringLiteral("500")});
    const QByteArray key = PasswordProtector::generateKey();
    populate(directory, key, server);

    master::Setup setup;
    setup.programDirectory = directory;
    setup.passwordKey = key;
    master window(setup);
    window.show();
    settle();
    if (window.findChild<QTableView *>(QStringLiteral("grid1"))->model()->rowCount() != siteCount)
        throw std::runtime_error("the grid does not show every site");

    CheckEngine &engine = window.engine();
    const auto [first, steady] = timeReferenceAndSteadyPass(engine, passLimitMs);
    settle();

    SqliteStatement up = window.store().connection().prepare(
        QStringLiteral("select count(*) from sites where status and success = 2"));
    const qint64 upTwice = up.next() ? up.integer(0) : -1;
    std::fprintf(stderr,
        "ui_pass: %d sites, %lld up in both passes; first pass %.0f ms wall, %.0f ms CPU; "
        "measured pass %.0f ms wall, %.0f ms CPU\n",
        siteCount, static_cast<long long>(upTwice), first.wallMs, first.cpuMs, steady.wallMs,
        steady.cpuMs);
    if (upTwice != siteCount)
        throw std::runtime_error("the passes did not find every site up twice");

    Targets targets;
    const double perCheck = steady.cpuMs / siteCount;
    printFigure("ui_pass_cpu_per_check", perCheck, "ms");
    targets.add(perCheck < 1.0);
    const double share = 100.0 * steady.cpuMs / steady.wallMs;
    printFigure("ui_pass_cpu_share", share, "%");
    targets.add(share < 10.0);
    const double peakRss = peakRssMegabytes();
    printFigure("ui_pass_peak_rss", peakRss, "MB");
    targets.add(peakRss < 50.0);
    targets.print("ui_pass");
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication::setApplicationName(QStringLiteral("sentrel-bench-ui-pass"));
    QApplication app(argc, argv);
    return runInTemporaryDirectory(run);
}
