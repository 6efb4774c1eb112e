// sentrel-http-fixture: the test HTTP server as a program of its own, for benchmarks that
// need a web site in another process. It prints "port=N" once it listens, then serves until
// its standard input reaches its end (keep a pipe open to it) or it gets SIGTERM or SIGINT.
//
//   sentrel-http-fixture [--delay-ms N] [--all-routes]
//     --delay-ms N   answer every request N ms after it came in (0 at first)
//     --all-routes   serve every HttpServer route; without it, every path gets a small page
#include "support/http_server.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

int stopPipe[2] = {-1, -1};

extern "C" void onStopSignal(int)
{
    const char byte = 0;
    [[maybe_unused]] const ssize_t written = ::write(stopPipe[1], &byte, 1);
}

int usage()
{
    std::fputs("usage: sentrel-http-fixture [--delay-ms N] [--all-routes]\n", stderr);
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int delayMs = 0;
    bool allRoutes = false;
    const QStringList args = QCoreApplication::arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == u"--delay-ms" && i + 1 < args.size()) {
            bool ok = false;
            delayMs = args[++i].toInt(&ok);
            if (!ok || delayMs < 0)
                return usage();
        } else if (args[i] == u"--all-routes") {
            allRoutes = true;
        } else {
            return usage();
        }
    }

    if (::pipe(stopPipe) != 0) {
        std::perror("pipe");
        return 1;
    }
    struct sigaction action = {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    sentrel::test::HttpServer server;
    if (!server.isListening())
        return 1;
    server.setAnswerDelayMs(delayMs);
    server.setPageForEveryPath(!allRoutes);

    QSocketNotifier stopNotifier(stopPipe[0], QSocketNotifier::Read);
    QObject::connect(&stopNotifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    if (::fcntl(STDIN_FILENO, F_GETFD) == -1)
        input.setEnabled(false);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&input] {
        char buffer[4096];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) {
            input.setEnabled(false);
            QCoreApplication::quit();
        }
    });

    std::printf("port=%u\n", unsigned(server.port()));
    std::fflush(stdout);
    return app.exec();
}
