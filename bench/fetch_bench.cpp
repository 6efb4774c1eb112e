// The transfer alone: the CPU one fetch costs through the transfer control
// Inet, five fetches in flight as a check pass runs them, against the pass
// benchmark's local server answering at once with a 50 kB page and about 600
// bytes of response headers. Each body is taken in 1024-character pieces, as a
// check takes it. --fetches N sets how many are measured (2,000 unless told);
// as many again go first, unmeasured, to warm up. --delay-ms N lets the server
// wait N ms before each answer (0 unless told), as the pass benchmarks' does.
//
// Figures, printed as "name=value unit":
//   fetch_cpu_per_request   CPU time of the whole process (user + system, all
//                           threads) per fetch
// then "fetch_targets_met=N/M". Target: under 0.2 ms a fetch, a fifth of the
// check's budget of 1 ms. The program reports figures, it does not fail on them.
#include "bench_pass.h"
#include "bench_run.h"
#include "bench_server.h"
#include "engine/inet.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <array>
#include <cstdio>
#include <memory>
#include <stdexcept>

using namespace sentrel;
using namespace sentrel::bench;

namespace {

constexpr int pageBytes = 50 * 1024;
constexpr int extraHeaderBytes = 500;
constexpr int inFlight = 5;

// Runs `fetches` fetches, inFlight at a time, and waits until all have ended.
// Any fetch that does not bring the whole page raises std::runtime_error.
void fetchAll(
    std::array<std::unique_ptr<Inet>, inFlight> &controls, const QString &url, int fetches)
{
    QEventLoop loop;
    int started = 0;
    int ended = 0;
    QString failure;
    auto start = [&](Inet &inet) {
        ++started;
        inet.setURL(url);
        if (!inet.Execute(QStringLiteral("GET"), {}, {}))
            failure = inet.ResponseInfo();
    };
    std::array<QMetaObject::Connection, inFlight> connections;
    for (size_t i = 0; i < controls.size(); ++i) {
        Inet *control = controls[i].get();
        connections[i]
            = QObject::connect(control, &Inet::StateChanged, &loop, [&, control](int state) {
                  Inet &inet = *control;
                  if (state == Inet::icError && failure.isEmpty())
                      failure = inet.ResponseInfo();
                  if (state != Inet::icResponseCompleted && state != Inet::icError)
                      return;
                  QString body;
                  for (QString piece = inet.GetChunk(1024); !piece.isEmpty();
                       piece = inet.GetChunk(1024))
                      body += piece;
                  if (state == Inet::icResponseCompleted && body.size() < pageBytes / 2
                      && failure.isEmpty())
                      failure = QStringLiteral("a page of %1 characters").arg(body.size());
                  if (++ended == fetches || !failure.isEmpty())
                      loop.quit();
                  else if (started < fetches)
                      QTimer::singleShot(0, &loop, [&, control] { start(*control); });
              });
    }
    for (auto &control : controls) {
        if (started < fetches)
            start(*control);
    }
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, [&] {
        failure = QStringLiteral("the fetches outlasted 120 s");
        loop.quit();
    });
    limit.start(120000);
    if (failure.isEmpty())
        loop.exec();
    for (const auto &connection : connections)
        QObject::disconnect(connection);
    if (!failure.isEmpty())
        throw std::runtime_error("fetch failed: " + failure.toStdString());
}

int run(int fetches, int delayMs)
{
    ServerProcess server(QStringLiteral("sentrel-bench-http-server"),
        {QStringLiteral("--delay-ms"), QString::number(delayMs), QStringLiteral("--page-bytes"),
            QString::number(pageBytes), QStringLiteral("--header-bytes"),
            QString::number(extraHeaderBytes)});
    const TransferSession session = newTransferSession();
    std::array<std::unique_ptr<Inet>, inFlight> controls;
    for (auto &control : controls)
        control = std::make_unique<Inet>(session);
    const QString url = server.url(QStringLiteral("/site/1"));

    fetchAll(controls, url, fetches);
    const double cpuBefore = processCpuMilliseconds();
    const auto wallStart = SteadyClock::now();
    fetchAll(controls, url, fetches);
    const double cpuMs = processCpuMilliseconds() - cpuBefore;
    std::fprintf(stderr, "fetch: %d fetches in %.0f ms wall, %.0f ms CPU\n", fetches,
        millisecondsSince(wallStart), cpuMs);

    Targets targets;
    const double perFetch = cpuMs / fetches;
    printFigure("fetch_cpu_per_request", perFetch, "ms");
    targets.add(perFetch < 0.2);
    targets.print("fetch");
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication::setApplicationName(QStringLiteral("sentrel-bench-fetch"));
    QCoreApplication app(argc, argv);
    int fetches = 2000;
    int delayMs = 0;
    const QStringList arguments = QCoreApplication::arguments();
    for (qsizetype i = 1; i < arguments.size(); i += 2) {
        const QString &option = arguments.at(i);
        bool ok = false;
        const int value = i + 1 < arguments.size() ? arguments.at(i + 1).toInt(&ok) : 0;
        if (option == QLatin1String("--fetches") && ok && value >= inFlight) {
            fetches = value;
        } else if (option == QLatin1String("--delay-ms") && ok && value >= 0) {
            delayMs = value;
        } else {
            std::fprintf(stderr, "usage: %s [--fetches N (at least %d)] [--delay-ms N]\n", argv[0],
                inFlight);
            return 2;
        }
    }
    try {
        return run(fetches, delayMs);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "Error: %s\n", error.what());
        return 1;
    }
}
