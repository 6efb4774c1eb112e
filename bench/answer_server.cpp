// A tiny HTTP/1.1 server for the check-pass benchmark, run as its own process
// so that its work does not count against the program being measured. It
// listens on a free port of 127.0.0.1, prints "port=NNNN" on stdout, and answers
// every request, whatever its method and path, with one small fixed page after
// --delay-ms milliseconds (50 unless told). With --stamped the page is an 18 KB
// shop page whose time stamp line, form token and visitor count change with
// every answer, as a real page's do (stamped_page.h). Requests on a connection are
// answered in order; connections stay open unless the client asks to close.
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

const QByteArray page = QByteArrayLiteral(
    "<html><head><title>Status</title></head><body><p>All systems running.</p></body></html>\n");

// Answers the requests of one connection, one at a time in arrival order.
class Connection : public QObject
{
public:
    Connection(QTcpSocket *socket, int delayMs, bool stamped, int &served)
        : QObject(socket),
          m_socket(socket),
          m_delayMs(delayMs),
          m_stamped(stamped),
          m_served(served)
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
        const QByteArray body = m_stamped ? sentrel::bench::stampedPage(m_served) : page;
        QByteArray response = QByteArrayLiteral("HTTP/1.1 200 OK\r\n"
                                                "Content-Type: text/html; charset=utf-8\r\n"
                                                "Content-Length: ")
            + QByteArray::number(body.size()) + "\r\n"
            + (request.close ? "Connection: close\r\n" : "Connection: keep-alive\r\n") + "\r\n"
            + body;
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
    bool m_stamped;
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
    bool stamped = false;
    const QStringList arguments = QCoreApplication::arguments();
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments.at(i) == QLatin1String("--delay-ms") && i + 1 < arguments.size()) {
            bool ok = false;
            delayMs = arguments.at(++i).toInt(&ok);
            if (!ok || delayMs < 0) {
                std::fprintf(stderr, "--delay-ms wants a number of milliseconds\n");
                return 2;
            }
        } else if (arguments.at(i) == QLatin1String("--stamped")) {
            stamped = true;
        } else {
            std::fprintf(stderr, "usage: %s [--delay-ms N] [--stamped]\n", argv[0]);
            return 2;
        }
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
            new Connection(socket, delayMs, stamped, served);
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
