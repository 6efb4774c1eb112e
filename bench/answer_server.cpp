// A tiny HTTP/1.1 server for the check-pass benchmark, run as its own process
// so that its work does not count against the program being measured. It
// listens on a free port of 127.0.0.1, prints "port=NNNN" on stdout, and answers
// every request, whatever its method and path, with one fixed page after
// --delay-ms milliseconds (50 unless told): a small one, or with --page-bytes N
// one of N bytes; --header-bytes N adds response headers of about N bytes in
// all, as a real server sends (date, server, cache, cookies). A request for a
// path under /down/ gets no answer: after the delay the connection closes, as
// a server that has gone down would leave it. With --stamped the page is an
// 18 KB shop page whose time stamp line, form token and visitor count change
// with every answer, as a real page's do (stamped_page.h). Requests on a
// connection are answered in order; connections stay open unless the client
// asks to close.
// It serves until its standard input closes (or it is terminated), then prints
// "served=N" on stderr.
#include "stamped_page.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSocketNotifier>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

namespace {

const QByteArray smallPage = QByteArrayLiteral(
    "<html><head><title>Status</title></head><body><p>All systems running.</p></body></html>\n");

// What every answer carries: the page and the extra header lines.
struct Answer
{
    QByteArray page = smallPage;
    QByteArray headers;
    bool stamped = false; // the stamped shop page instead of page
};

// A page of about `bytes` bytes: paragraphs of text between the small page's
// head and foot, the same on every request.
QByteArray pageOf(qsizetype bytes)
{
    QByteArray page = QByteArrayLiteral("<html><head><title>Status</title></head><body>\n");
    const QByteArray paragraph = QByteArrayLiteral(
        "<p>Every service of this site is running; orders, accounts and the search answer "
        "as they should. The next maintenance window is announced a week ahead.</p>\n");
    for (int i = 0; page.size() + paragraph.size() + 15 < bytes; ++i)
        page += paragraph;
    page += QByteArrayLiteral("</body></html>\n");
    return page;
}

// Response header lines of about `bytes` bytes in all, each ending in CRLF.
QByteArray headersOf(qsizetype bytes)
{
    if (bytes <= 0)
        return {};
    QByteArray headers = QByteArrayLiteral("Date: Fri, 18 Dec 2026 12:00:00 GMT\r\n"
                                           "Server: Apache/2.4.62 (Debian)\r\n"
                                           "Cache-Control: no-cache, no-store, must-revalidate\r\n"
                                           "Vary: Accept-Encoding,User-Agent\r\n"
                                           "X-Frame-Options: SAMEORIGIN\r\n"
                                           "X-Content-Type-Options: nosniff\r\n"
                                           "Strict-Transport-Security: max-age=31536000\r\n");
    for (int i = 1; headers.size() < bytes; ++i)
        headers += "Set-Cookie: session" + QByteArray::number(i)
            + "=7f3a9c1e5b2d8f4a6c0e9b7d5f3a1c8e; Path=/; HttpOnly; SameSite=Lax\r\n";
    return headers;
}

// Answers the requests of one connection, one at a time in arrival order.
class Connection : public QObject
{
public:
    Connection(QTcpSocket *socket, int delayMs, const Answer &answer, int &served)
        : QObject(socket), m_socket(socket), m_delayMs(delayMs), m_answer(answer), m_served(served)
    {
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, &Connection::answer);
        connect(socket, &QTcpSocket::readyRead, this, &Connection::read);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

private:
    struct Request
    {
        bool close = false;
        bool down = false;
    };

    void read()
    {
        m_buffer += m_socket->readAll();
        for (;;) {
            const qsizetype end = m_buffer.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QList<QByteArray> lines = m_buffer.left(end).split('\n');
            qint64 bodyLength = 0;
            Request request;
            const bool http10 = !lines.isEmpty() && lines.first().trimmed().endsWith("HTTP/1.0");
            bool keepAlive = false;
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const QByteArray &line = lines.at(i);
                const qsizetype colon = line.indexOf(':');
                if (colon <= 0)
                    continue;
                const QByteArray name = line.left(colon).trimmed().toLower();
                const QByteArray value = line.mid(colon + 1).trimmed().toLower();
                if (name == "content-length")
                    bodyLength = value.toLongLong();
                else if (name == "connection") {
                    request.close = value.contains("close");
                    keepAlive = value.contains("keep-alive");
                }
            }
            if (!lines.isEmpty()) {
                const QList<QByteArray> words = lines.first().split(' ');
                request.down = words.size() > 1 && words.at(1).startsWith("/down/");
            }
            if (http10 && !keepAlive)
                request.close = true;
            const qsizetype whole = end + 4 + bodyLength;
            if (m_buffer.size() < whole)
                return;
            m_buffer.remove(0, whole);
            m_queue.append(request);
            if (m_queue.size() == 1)
                m_timer.start(m_delayMs);
        }
    }

    void answer()
    {
        if (m_queue.isEmpty())
            return;
        const Request request = m_queue.takeFirst();
        if (request.down) {
            m_queue.clear();
            m_socket->disconnectFromHost();
            return;
        }
        const QByteArray page
            = m_answer.stamped ? sentrel::bench::stampedPage(m_served) : m_answer.page;
        QByteArray response = QByteArrayLiteral("HTTP/1.1 200 OK\r\n") + m_answer.headers
            + "Content-Type: text/html; charset=utf-8\r\nContent-Length: "
            + QByteArray::number(page.size()) + "\r\n"
            + (request.close ? "Connection: close\r\n" : "Connection: keep-alive\r\n") + "\r\n"
            + page;
        m_socket->write(response);
        ++m_served;
        if (request.close) {
            m_queue.clear();
            m_socket->disconnectFromHost();
            return;
        }
        if (!m_queue.isEmpty())
            m_timer.start(m_delayMs);
    }

    QTcpSocket *m_socket;
    int m_delayMs;
    const Answer &m_answer;
    int &m_served;
    QByteArray m_buffer;
    QList<Request> m_queue;
    QTimer m_timer;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int delayMs = 50;
    Answer answer;
    const QStringList arguments = QCoreApplication::arguments();
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &option = arguments.at(i);
        if (option == QLatin1String("--stamped")) {
            answer.stamped = true;
            continue;
        }
        const bool known = option == QLatin1String("--delay-ms")
            || option == QLatin1String("--page-bytes") || option == QLatin1String("--header-bytes");
        if (!known || i + 1 == arguments.size()) {
            std::fprintf(stderr,
                "usage: %s [--delay-ms N] [--page-bytes N] [--header-bytes N] [--stamped]\n",
                argv[0]);
            return 2;
        }
        bool ok = false;
        const int value = arguments.at(++i).toInt(&ok);
        if (!ok || value < 0) {
            std::fprintf(stderr, "%s wants a number\n", qPrintable(option));
            return 2;
        }
        if (option == QLatin1String("--delay-ms"))
            delayMs = value;
        else if (option == QLatin1String("--page-bytes"))
            answer.page = pageOf(value);
        else
            answer.headers = headersOf(value);
    }

    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0)) {
        std::fprintf(stderr, "Cannot listen: %s\n", qPrintable(server.errorString()));
        return 1;
    }
    int served = 0;
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&] {
        while (QTcpSocket *socket = server.nextPendingConnection()) {
            socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            new Connection(socket, delayMs, answer, served);
        }
    });

    // Standard input closing (the benchmark ending, however it ends) stops the server.
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char discard[256];
        if (::read(STDIN_FILENO, discard, sizeof discard) <= 0) {
            input.setEnabled(false);
            QCoreApplication::quit();
        }
    });

    std::printf("port=%u\n", static_cast<unsigned>(server.serverPort()));
    std::fflush(stdout);
    const int code = app.exec();
    std::fprintf(stderr, "served=%d\n", served);
    return code;
}
