// One exchange with a metrics client: its request's line and headers are read
// within the server's cap and time-out, then one answer goes out and the
// connection closes. Whatever else the client sends is read and dropped.
#include "metrics/metrics_connection.h"

#include "metrics/metrics_server.h"

#include <QList>

#include <algorithm>
#include <cstring>

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#endif

namespace sentrel::metrics {

namespace {

// After an answer, how long what a client still sends is read and dropped, so
// that closing with its bytes unread does not reset the connection before the
// client has read the answer.
constexpr int lingerMs = 2000;

bool isToken(QByteArrayView text)
{
    static constexpr QByteArrayView extra("!#$%&'*+-.^_`|~");
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || extra.contains(c);
    });
}

// The path a request's target names: an origin-form target ("/metrics?x")
// or an absolute one ("http://host/metrics"), without its query; empty when
// it is neither.
QByteArray pathOf(QByteArray target)
{
    for (const char *scheme : {"http://", "https://"}) {
        if (target.startsWith(scheme)) {
            const qsizetype slash = target.indexOf('/', qsizetype(std::strlen(scheme)));
            target = slash < 0 ? QByteArray("/") : target.mid(slash);
        }
    }
    if (!target.startsWith('/'))
        return {};
    const qsizetype end = std::min<qsizetype>(
        target.indexOf('?') < 0 ? target.size() : target.indexOf('?'),
        target.indexOf('#') < 0 ? target.size() : target.indexOf('#'));
    return target.left(end);
}

} // namespace

MetricsConnection::MetricsConnection(QTcpSocket *socket, SnapshotSource source, QObject *parent)
    : QObject(parent), m_socket(socket), m_source(std::move(source))
{
    socket->setParent(this);
    m_headDeadline.setSingleShot(true);
    m_exchangeDeadline.setSingleShot(true);
    m_linger.setSingleShot(true);
    connect(&m_headDeadline, &QTimer::timeout, this, [this] {
        if (!m_answering)
            answerError(408, "Request Timeout");
    });
    connect(&m_exchangeDeadline, &QTimer::timeout, this, &MetricsConnection::end);
    connect(&m_linger, &QTimer::timeout, this, &MetricsConnection::end);
    connect(socket, &QTcpSocket::readyRead, this, &MetricsConnection::readRequest);
    connect(socket, &QTcpSocket::bytesWritten, this, &MetricsConnection::sendMore);
    connect(socket, &QTcpSocket::disconnected, this, &MetricsConnection::end);
    m_headDeadline.start(MetricsServer::headTimeoutMs);
    m_exchangeDeadline.start(MetricsServer::exchangeTimeoutMs);
    if (socket->bytesAvailable() > 0)
        readRequest();
}

void MetricsConnection::readRequest()
{
    if (!m_socket)
        return;
    const QByteArray data = m_socket->readAll();
    if (m_answering)
        return; // read and dropped
    // Never more than one byte past the cap is kept.
    m_head += data.first(std::min(data.size(), MetricsServer::maxHeadBytes + 1 - m_head.size()));
    const qsizetype crlf = m_head.indexOf("\r\n\r\n");
    const qsizetype lf = m_head.indexOf("\n\n");
    const qsizetype end = crlf < 0 ? lf : lf < 0 ? crlf : std::min(crlf, lf);
    if (end >= 0)
        answer(m_head.left(end));
    else if (m_head.size() > MetricsServer::maxHeadBytes)
        answerError(431, "Request Header Fields Too Large");
}

void MetricsConnection::answer(const QByteArray &head)
{
    QList<QByteArray> lines = head.split('\n');
    for (QByteArray &line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    const QList<QByteArray> request = lines.constFirst().split(' ');
    if (request.size() != 3 || !isToken(request[0]) || !request[2].startsWith("HTTP/1."))
        return answerError(400, "Bad Request");
    QByteArray accept;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon <= 0 || !isToken(lines[i].left(colon)))
            return answerError(400, "Bad Request");
        if (lines[i].left(colon).compare("accept", Qt::CaseInsensitive) == 0)
            accept += (accept.isEmpty() ? "" : ",") + lines[i].mid(colon + 1).trimmed();
    }
    const QByteArray path = pathOf(request[1]);
    if (path.isEmpty())
        return answerError(400, "Bad Request");
    if (path != "/metrics")
        return answerError(404, "Not Found");
    const QByteArray &method = request[0];
    if (method != "GET" && method != "HEAD")
        return answerError(405, "Method Not Allowed", "Allow: GET, HEAD\r\n");

    std::shared_ptr<const MetricsSnapshot> snapshot;
    try {
        snapshot = m_source();
    } catch (const std::exception &) { // no exception leaves the event loop's call
    }
    if (!snapshot)
        return answerError(503, "Service Unavailable");
    const ExpositionFormat format = formatForAccept(accept);
    m_answering = true;
    m_headOnly = method == "HEAD";
    m_headDeadline.stop();
    // The length is not known before the text is written: the close ends it.
    m_socket->write("HTTP/1.1 200 OK\r\nContent-Type: " + contentTypeOf(format)
        + "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n");
    if (!m_headOnly)
        m_writer.emplace(snapshot, format);
    sendMore();
}

void MetricsConnection::answerError(int status, const QByteArray &reason, const QByteArray &extraHeaders)
{
    m_answering = true;
    m_headDeadline.stop();
    const QByteArray body = reason + '\n';
    m_socket->write("HTTP/1.1 " + QByteArray::number(status) + ' ' + reason
        + "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: "
        + QByteArray::number(body.size()) + "\r\nConnection: close\r\n" + extraHeaders + "\r\n"
        + body);
    sendMore();
}

void MetricsConnection::sendMore()
{
    if (!m_socket || !m_answering || m_linger.isActive())
        return;
    // The next piece is written only once the socket has passed most of the last on.
    while (m_writer && m_socket->bytesToWrite() < MetricsServer::sendChunkBytes) {
        QByteArray piece;
        piece.reserve(MetricsServer::sendChunkBytes + 4096);
        const bool more = m_writer->writeSome(piece, MetricsServer::sendChunkBytes);
        m_socket->write(piece);
        if (!more)
            m_writer.reset(); // the snapshot goes with it
    }
    if (!m_writer && m_socket->bytesToWrite() == 0)
        lingerAndClose();
}

void MetricsConnection::lingerAndClose()
{
    m_headDeadline.stop();
#ifdef Q_OS_UNIX
    // Half-closed, the client reads the whole answer even while it still
    // sends (a body, headers past the cap); it closes, or the linger ends.
    ::shutdown(static_cast<int>(m_socket->socketDescriptor()), SHUT_WR);
    m_linger.start(lingerMs);
#else
    m_socket->disconnectFromHost();
#endif
}

void MetricsConnection::end()
{
    if (m_ended)
        return;
    m_ended = true;
    m_headDeadline.stop();
    m_exchangeDeadline.stop();
    m_linger.stop();
    m_writer.reset();
    if (m_socket)
        m_socket->abort();
    Q_EMIT ended();
    deleteLater();
}

} // namespace sentrel::metrics
