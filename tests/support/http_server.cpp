/*
 * Serves HTTP/1.x to tests from inside their own process, on a loopback port the system picks,
 * with answers taken from settable routes or from built-in paths that are slow, oversized, held
 * back or broken on purpose. A Connection per accepted socket gathers bytes in m_buffer, cuts one
 * request out of them, chooses an Answer, sends it, and then turns to the next request. Socket
 * signals and one timer per connection drive this from the event loop, so nothing here blocks.
 * Routes, log and counters belong to HttpServer; beginRequest() and endRequest() keep them and
 * emit signals. Slots run in the middle of a connection's work and may end it, so m_gone is
 * checked again after such calls.
 */
#include "support/http_server.h"

#include "support/test_certificate.h"

#include <QHostAddress>
#include <QScopeGuard>
#include <QSslConfiguration>
#include <QSslServer>
#include <QStringDecoder>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <cstring>
#include <functional>
#include <utility>

#include <sys/socket.h>
#include <zlib.h>

namespace sentrel::test {
namespace {

// Bounds a finished head and also the bytes buffered while its end is still awaited; beyond it the
// request is refused with 431.
constexpr qsizetype MaxHeadBytes = 64 * 1024;
// Holds for a declared Content-Length and for the decoded size of a chunked body alike.
constexpr qint64 MaxBodyBytes = 512LL * 1024 * 1024;
constexpr qint64 DefaultBigBytes = 1024 * 1024;
constexpr qint64 DefaultEncodedBytes = 64 * 1024;
// A streamed body is written in pieces of this size while less than StreamBacklogBytes wait
// in the socket, so the server never holds much of it.
constexpr qint64 StreamPieceBytes = 64 * 1024;
// A mark to stop filling at, not a hard cap: a piece may start just below it, so a little under
// 320 KiB can wait.
constexpr qint64 StreamBacklogBytes = 256 * 1024;

const QByteArray HtmlType = QByteArrayLiteral("text/html; charset=utf-8");
const QByteArray TextType = QByteArrayLiteral("text/plain; charset=utf-8");

// A status without an entry gets the word "Status", so a test may set an unusual code and the
// status line keeps its three parts.
QByteArray reasonPhrase(int status)
{
    static const QHash<int, QByteArray> phrases = {
        {100, "Continue"},
        {200, "OK"},
        {201, "Created"},
        {202, "Accepted"},
        {204, "No Content"},
        {301, "Moved Permanently"},
        {302, "Found"},
        {303, "See Other"},
        {304, "Not Modified"},
        {307, "Temporary Redirect"},
        {308, "Permanent Redirect"},
        {400, "Bad Request"},
        {401, "Unauthorized"},
        {403, "Forbidden"},
        {404, "Not Found"},
        {405, "Method Not Allowed"},
        {408, "Request Timeout"},
        {413, "Content Too Large"},
        {431, "Request Header Fields Too Large"},
        {500, "Internal Server Error"},
        {501, "Not Implemented"},
        {502, "Bad Gateway"},
        {503, "Service Unavailable"},
        {504, "Gateway Timeout"},
    };
    return phrases.value(status, "Status");
}

// Puts both texts into the markup as they are; callers pass what came from a request through
// escaped() first.
QByteArray htmlPage(const QByteArray &title, const QByteArray &text)
{
    return "<!DOCTYPE html>\n<html><head><title>" + title + "</title></head>\n<body><h1>" + title
        + "</h1>\n<p>" + text + "</p></body></html>\n";
}

QByteArray escaped(const QString &text)
{
    return text.toHtmlEscaped().toUtf8();
}

// The characters HTTP allows in a method or a header name. The test against 0 is needed because
// strchr also finds the string's terminating null and would accept a zero byte.
bool isTokenChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
        || (c != 0 && std::strchr("!#$%&'*+-.^_`|~", c) != nullptr);
}

bool isToken(const QByteArray &text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), isTokenChar);
}

// Reads bytes as UTF-8 and falls back to Latin-1 when they are not valid UTF-8: a lone byte E9
// becomes "é".
QString decodeText(const QByteArray &bytes)
{
    // Stateless makes a sequence cut off at the end count as an error instead of being kept for a
    // next call.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    // Decoding happens in this assignment, so hasError() must be asked after it.
    const QString text = utf8(bytes);
    return utf8.hasError() ? QString::fromLatin1(bytes) : text;
}

// The user name and password of an "Authorization: Basic ..." header.
bool basicCredentials(const HttpRequestRecord &request, QString *user, QString *password)
{
    const QByteArray value = request.header("authorization").trimmed();
    const qsizetype space = value.indexOf(' ');
    if (space < 0 || value.left(space).toLower() != "basic")
        return false;
    // Strict decoding: a stray character fails the whole header instead of being skipped.
    const auto decoded = QByteArray::fromBase64Encoding(
        value.mid(space + 1).trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return false;
    const QByteArray pair = *decoded;
    // The first colon divides the pair, so a password may hold colons itself: "a:b:c" is user "a"
    // with password "b:c".
    const qsizetype colon = pair.indexOf(':');
    if (colon < 0)
        return false;
    *user = decodeText(pair.left(colon));
    *password = decodeText(pair.mid(colon + 1));
    return true;
}

// A request head split up, with how its body is framed.
struct RequestHead
{
    HttpRequestRecord record;
    bool chunked = false;
    // Stays 0 when the request names no length, and the request then has an empty body.
    qint64 contentLength = 0;
    bool keepAlive = true;
    bool expectContinue = false;
};

// Reads the request line and the header lines (the head without its closing blank line).
bool parseHead(const QByteArray &head, RequestHead *out, QByteArray *problem)
{
    // Lines are split at LF and lose one CR, so heads with CRLF and with bare LF line ends both
    // parse.
    QList<QByteArray> lines = head.split('\n');
    for (QByteArray &line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }

    const QList<QByteArray> parts = lines.first().split(' ');
    // Exactly 8 characters with the dot at index 6 make it valid to read the digits at 5 and 7
    // below.
    if (parts.size() != 3 || !isToken(parts[0]) || parts[1].isEmpty()
        || !parts[2].startsWith("HTTP/") || parts[2].size() != 8 || parts[2][6] != '.') {
        *problem = "The request line is not \"METHOD TARGET HTTP/x.y\".";
        return false;
    }
    HttpRequestRecord &record = out->record;
    record.method = parts[0];
    record.target = parts[1];
    record.version = parts[2];
    // A character that is not a digit gives a number outside the accepted range, so the check
    // below refuses it as well.
    const int major = parts[2][5] - '0';
    const int minor = parts[2][7] - '0';
    if (major != 1 || minor < 0 || minor > 9) {
        *problem = "Only HTTP/1.x is spoken here.";
        return false;
    }

    QByteArray rawPath = record.target;
    QByteArray rawQuery;
    // The absolute form that clients send to a proxy: scheme and host are dropped, and the path
    // and query are handled as for a plain target.
    if (rawPath.startsWith("http://") || rawPath.startsWith("https://")) {
        const QUrl absolute = QUrl::fromEncoded(rawPath);
        rawPath = absolute.path(QUrl::FullyEncoded).toUtf8();
        rawQuery = absolute.query(QUrl::FullyEncoded).toUtf8();
        if (rawPath.isEmpty())
            rawPath = "/";
    } else if (rawPath != "*") {
        if (!rawPath.startsWith('/')) {
            *problem = "The request target is not a path.";
            return false;
        }
        // The fragment goes before the query is looked for, so a question mark inside it does not
        // count: "/a#b?c" is path "/a" with an empty query.
        const qsizetype hash = rawPath.indexOf('#');
        if (hash >= 0)
            rawPath.truncate(hash);
        const qsizetype question = rawPath.indexOf('?');
        if (question >= 0) {
            rawQuery = rawPath.mid(question + 1);
            rawPath.truncate(question);
        }
    }
    // The path is stored percent-decoded, the query still encoded, since decoding it here would
    // blur "&" and "=" inside values with the separators.
    record.path = QUrl::fromPercentEncoding(rawPath);
    record.query = QString::fromUtf8(rawQuery);

    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray &line = lines[i];
        const qsizetype colon = line.indexOf(':');
        const QByteArray name = colon > 0 ? line.left(colon) : QByteArray();
        if (!isToken(name)) {
            *problem = "A header line is not \"Name: value\".";
            return false;
        }
        record.headers.append({name, line.mid(colon + 1).trimmed()});
    }

    const QByteArray transferCoding = record.header("transfer-encoding").toLower();
    const QByteArray length = record.header("content-length");
    // A transfer coding takes precedence over Content-Length, which is then not even parsed.
    if (!transferCoding.isEmpty()) {
        // The chunked coding must come last, as it alone marks the end of the body. Codings before
        // it, such as gzip in "gzip, chunked", are left on the body.
        if (!transferCoding.split(',').constLast().trimmed().startsWith("chunked")) {
            *problem = "The body's length cannot be told from its transfer coding.";
            return false;
        }
        out->chunked = true;
    } else if (!length.isEmpty()) {
        // -1 means no value read yet. header() joins repeated fields with commas, so two
        // Content-Length headers arrive as one list: "5, 5" gives 5, while "5, 6" is refused.
        qint64 value = -1;
        for (const QByteArray &item : length.split(',')) {
            const QByteArray digits = item.trimmed();
            bool ok = !digits.isEmpty() && std::all_of(digits.begin(), digits.end(), [](char c) {
                return c >= '0' && c <= '9';
            });
            // toLongLong() clears ok when the digits exceed 64 bits, so an overflowing length is
            // refused too.
            const qint64 itemValue = ok ? digits.toLongLong(&ok) : -1;
            if (!ok || (value >= 0 && itemValue != value)) {
                *problem = "The Content-Length is not one number.";
                return false;
            }
            value = itemValue;
        }
        out->contentLength = value;
    }

    QList<QByteArray> connectionOptions = record.header("connection").toLower().split(',');
    for (QByteArray &option : connectionOptions)
        option = option.trimmed();
    // HTTP/1.1 keeps the connection unless told to close it; HTTP/1.0 closes it unless asked to
    // keep it.
    out->keepAlive = minor >= 1 ? !connectionOptions.contains("close")
                                : connectionOptions.contains("keep-alive");
    out->expectContinue = record.header("expect").toLower() == "100-continue";
    return true;
}

// Incomplete asks the caller to try again once more bytes have come; Broken is final.
enum class ChunkedBody { Incomplete, Complete, Broken };

// Undoes the chunked transfer coding at the start of data; on Complete, *consumed is how many
// bytes of data the body took, trailers included.
ChunkedBody decodeChunked(const QByteArray &data, QByteArray *body, qsizetype *consumed)
{
    // Each call decodes from the start of data, so whatever an earlier incomplete attempt left in
    // body must go first.
    body->clear();
    qsizetype pos = 0;
    for (;;) {
        // A size line that has not ended after more than 1024 bytes is taken as broken, so a
        // client cannot keep the decoder waiting for it without end.
        qsizetype end = data.indexOf('\n', pos);
        if (end < 0)
            return data.size() - pos > 1024 ? ChunkedBody::Broken : ChunkedBody::Incomplete;
        QByteArray sizeText = data.mid(pos, end - pos);
        const qsizetype extension = sizeText.indexOf(';');
        if (extension >= 0)
            sizeText.truncate(extension);
        sizeText = sizeText.trimmed();
        // Fifteen hex digits stay below 2^60, so neither the conversion nor the sum with the body
        // size can overflow. "1a;x=1" has lost its extension by here and reads as 26.
        bool ok = !sizeText.isEmpty() && sizeText.size() <= 15
            && std::all_of(sizeText.begin(), sizeText.end(), [](char c) {
                   return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')
                       || (c >= 'A' && c <= 'F');
               });
        const qint64 size = ok ? sizeText.toLongLong(&ok, 16) : -1;
        if (!ok || size + body->size() > MaxBodyBytes)
            return ChunkedBody::Broken;
        pos = end + 1;

        // A chunk of size zero ends the body; trailer lines after it are passed over, not stored.
        if (size == 0) {
            for (;;) { // trailer lines up to a blank line
                end = data.indexOf('\n', pos);
                if (end < 0)
                    return ChunkedBody::Incomplete;
                const bool blank = end == pos || (end == pos + 1 && data[pos] == '\r');
                pos = end + 1;
                if (blank) {
                    *consumed = pos;
                    return ChunkedBody::Complete;
                }
            }
        }

        // Asks for the chunk and at least one byte of its line end, so that data[pos] can be read
        // after the chunk is skipped.
        if (data.size() < pos + size + 1)
            return ChunkedBody::Incomplete;
        body->append(data.constData() + pos, size);
        pos += size;
        // After a CR the LF may still be on its way, which is incomplete rather than broken. A
        // bare LF is accepted as well.
        if (data[pos] == '\r') {
            if (data.size() < pos + 2)
                return ChunkedBody::Incomplete;
            if (data[pos + 1] != '\n')
                return ChunkedBody::Broken;
            pos += 2;
        } else if (data[pos] == '\n') {
            pos += 1;
        } else {
            return ChunkedBody::Broken;
        }
    }
}

// The length of the request head (its lines without the closing blank line), and through
// *consumed how many bytes the head and the blank line take; -1 while the head is incomplete.
// The head must not start with a blank line.
qsizetype findHeadEnd(const QByteArray &data, qsizetype *consumed)
{
    qsizetype pos = 0; // where the current line starts
    for (;;) {
        const qsizetype end = data.indexOf('\n', pos);
        if (end < 0)
            return -1;
        const bool blank = end == pos || (end == pos + 1 && data[pos] == '\r');
        // A blank line ends the head only when some line came before it.
        if (blank && pos > 0) {
            *consumed = end + 1;
            // Takes the last line's own LF, and its CR if there is one, off the length. For "GET /
            // HTTP/1.1" followed by two CRLFs, pos is 16 here: the result is 14 and *consumed is
            // 18.
            return pos - 1 - (pos >= 2 && data[pos - 2] == '\r' ? 1 : 0);
        }
        pos = end + 1;
    }
}

} // namespace

QByteArray HttpRequestRecord::header(const QByteArray &name) const
{
    // Values of a repeated header are joined with ", " in the order they came. A header that is
    // absent and one with an empty value both give an empty result.
    QByteArray value;
    bool found = false;
    for (const auto &[headerName, headerValue] : headers) {
        if (headerName.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        if (found)
            value += ", ";
        value += headerValue;
        found = true;
    }
    return value;
}

// One accepted connection: reads requests one after another and answers each in turn.
class HttpServer::Connection : public QObject
{
public:
    Connection(HttpServer *server, QTcpSocket *socket, int id);
    ~Connection() override;
    // Sends the answer of a /held request that waits and has that query (any when empty);
    // false when none does.
    bool release(const QString &query);

private:
    // What answerFor() chose for the request in flight. It is replaced by a default Answer when
    // the request ends, which frees the body and leaves a late bytesWritten signal or release()
    // nothing to act on.
    struct Answer
    {
        // Stream: bigBody's bytes, made as they are sent (streamLength of them, or without
        // end when it is negative).
        enum class Kind { Whole, Pieces, Chunked, Stream, Close, Held };
        Kind kind = Kind::Whole;
        int status = 200;
        QByteArray contentType = HtmlType;
        QByteArray body;
        QList<QPair<QByteArray, QByteArray>> headers;
        // Waited before the first byte of the answer; the request already counts as in flight
        // meanwhile.
        int delayMs = 0;
        // Body bytes per write for Pieces and Chunked, with gapMs between one write and the next.
        int pieceSize = 0;
        int gapMs = 0;
        qint64 streamLength = -1;
        qint64 declaredLength = -1; // the Content-Length of a Stream; none when negative
        bool resetAtEnd = false; // a short Stream ends with a reset instead of a close
        QString brokenChunk; // how a Chunked answer breaks its framing at the end, when it does
    };

    void readIncoming();
    void processBuffer();
    bool takeRequest();
    void refuse(int status, const QByteArray &why);
    Answer answerFor(const HttpRequestRecord &request) const;
    void sendAnswer();
    void sendNextPiece();
    void sendStream();
    void endShortStream();
    void finishAnswer();
    void closeWithoutAnswer();
    void lost();
    void later(int ms, std::function<void()> step);

    HttpServer *m_server;
    QTcpSocket *m_socket;
    QTimer *m_timer;
    // The one step that waits for m_timer; empty when none does.
    std::function<void()> m_step;
    int m_id;
    // Received bytes that no request has taken yet. Requests sent ahead wait here while an earlier
    // one is answered.
    QByteArray m_buffer;
    // The head is parsed and gone from m_buffer, and its body is awaited.
    bool m_haveHead = false;
    RequestHead m_head;
    bool m_busy = false; // a request of this connection is in flight
    bool m_processing = false; // processBuffer() is running
    bool m_closing = false; // no further requests are read
    bool m_gone = false; // the socket is disconnected
    bool m_streaming = false; // sendStream() is running
    // Kept apart from m_answer because endRequest() needs the path after the answer has been
    // reset.
    QString m_path;
    QString m_query;
    bool m_headOnly = false;
    // Set from the request; sendAnswer() turns it off when the body's end can only be told by
    // closing.
    bool m_keepAlive = true;
    Answer m_answer;
    // Body bytes handed to the socket so far, for answers sent in more than one write.
    qint64 m_sent = 0;
};

HttpServer::Connection::Connection(HttpServer *server, QTcpSocket *socket, int id)
    : QObject(server), m_server(server), m_socket(socket), m_timer(new QTimer(this)), m_id(id)
{
    // The socket came as the listener's child; as a child of this object it is destroyed together
    // with it.
    m_socket->setParent(this);
    m_timer->setSingleShot(true);
    // The default timer type may be some percent off, which would blur the delays tests ask for.
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, [this] {
        // The step is taken out before it runs, because it may call later() and store its
        // successor in m_step.
        std::function<void()> step = std::exchange(m_step, nullptr);
        if (step && !m_gone)
            step();
    });
    connect(m_socket, &QTcpSocket::readyRead, this, &Connection::readIncoming);
    // The socket has passed bytes on, so a streamed answer may have room for more, or may now be
    // complete.
    connect(m_socket, &QTcpSocket::bytesWritten, this, [this] {
        if (m_busy && !m_gone && m_answer.kind == Answer::Kind::Stream)
            sendStream();
    });
    connect(m_socket, &QTcpSocket::disconnected, this, &Connection::lost);
    // Errors that leave the socket connected are ignored. A failure can arrive here and through
    // disconnected; lost() acts on the first.
    connect(m_socket, &QTcpSocket::errorOccurred, this, [this] {
        if (m_socket->state() == QAbstractSocket::UnconnectedState)
            lost();
    });
    // Bytes that came before the connections above were made may bring no readyRead. The read is
    // queued so that acceptConnections() has listed this object before a request can start.
    if (m_socket->bytesAvailable() > 0)
        QMetaObject::invokeMethod(
            this, [this] { readIncoming(); }, Qt::QueuedConnection);
}

HttpServer::Connection::~Connection()
{
    // Quietly: the server may be going away too.
    m_socket->disconnect(this);
    m_timer->stop();
}

void HttpServer::Connection::readIncoming()
{
    if (m_gone)
        return;
    // Bytes are drained and counted even when closing, then dropped, so nothing sent after the
    // last request piles up.
    const QByteArray data = m_socket->readAll();
    m_server->m_bytesReceived += data.size();
    if (m_closing)
        return;
    m_buffer += data;
    processBuffer();
}

void HttpServer::Connection::processBuffer()
{
    // An answer sent at once ends in finishAnswer(), which calls back here. Returning lets the
    // outer loop take the next request, so many requests sent together do not nest ever deeper on
    // the stack.
    if (m_processing)
        return;
    m_processing = true;
    while (!m_busy && !m_closing && !m_gone && takeRequest()) { }
    m_processing = false;
}

// Takes one complete request from the buffer and starts its answer; false when more bytes are
// needed first or the connection is being closed.
bool HttpServer::Connection::takeRequest()
{
    if (!m_haveHead) {
        qsizetype blank = 0; // empty lines before a request line are ignored
        while (blank < m_buffer.size() && (m_buffer[blank] == '\r' || m_buffer[blank] == '\n'))
            ++blank;
        m_buffer.remove(0, blank);
        qsizetype consumed = 0;
        // The search covers the buffer from its start on each call; bytes stay there until the
        // head is complete.
        const qsizetype headEnd = findHeadEnd(m_buffer, &consumed);
        if (headEnd < 0 && m_buffer.size() <= MaxHeadBytes)
            return false;
        if (headEnd < 0 || headEnd > MaxHeadBytes) {
            refuse(431, "The request head is too large.");
            return false;
        }
        const QByteArray head = m_buffer.left(headEnd);
        // Removes the closing blank line too, so the buffer now starts with the body.
        m_buffer.remove(0, consumed);
        m_head = RequestHead();
        QByteArray problem;
        if (!parseHead(head, &m_head, &problem)) {
            refuse(400, problem);
            return false;
        }
        if (m_head.contentLength > MaxBodyBytes) {
            refuse(413, "The request body is too large.");
            return false;
        }
        // From here on, calls for this request go straight to the body, however many reads it
        // takes to arrive.
        m_haveHead = true;
        // The client is told to go on just when body bytes may still be due; with a Content-Length
        // that is already fully buffered no interim answer is sent.
        if (m_head.expectContinue && (m_head.chunked || m_head.contentLength > m_buffer.size()))
            m_socket->write("HTTP/1.1 100 Continue\r\n\r\n");
    }

    QByteArray body;
    if (m_head.chunked) {
        qsizetype consumed = 0;
        // Nothing leaves m_buffer until the whole chunked body is there, so an incomplete one is
        // decoded from its start again after the next read.
        switch (decodeChunked(m_buffer, &body, &consumed)) {
        case ChunkedBody::Incomplete:
            // Size lines and trailers make the raw bytes exceed the decoded body, so they get
            // MaxHeadBytes of extra room.
            if (m_buffer.size() > MaxBodyBytes + MaxHeadBytes)
                refuse(413, "The request body is too large.");
            return false;
        case ChunkedBody::Broken:
            refuse(400, "The chunked body is malformed.");
            return false;
        case ChunkedBody::Complete:
            m_buffer.remove(0, consumed);
            break;
        }
    } else {
        if (m_buffer.size() < m_head.contentLength)
            return false;
        body = m_buffer.left(m_head.contentLength);
        m_buffer.remove(0, m_head.contentLength);
    }
    // The head is used up; the next call must look for a new one.
    m_haveHead = false;

    HttpRequestRecord request = std::move(m_head.record);
    request.body = std::move(body);
    // The time at which the request was complete, body included, not that of its first byte.
    request.arrivalMs = m_server->elapsedMs();
    request.connection = m_id;
    m_keepAlive = m_head.keepAlive;
    m_headOnly = request.method == "HEAD";
    m_path = request.path;
    m_query = request.query;
    // Set before beginRequest(), so that a connection lost in a slot of its signal still has its
    // request ended by lost().
    m_busy = true;
    // Chosen before requestStarted is emitted: a slot that changes a route affects later requests,
    // not this one.
    m_answer = answerFor(request);
    m_server->beginRequest(request);
    if (m_gone)
        return false;
    if (m_answer.delayMs > 0)
        later(m_answer.delayMs, [this] { sendAnswer(); });
    else
        sendAnswer();
    return true;
}

// Answers a request that cannot be read, and closes the connection.
void HttpServer::Connection::refuse(int status, const QByteArray &why)
{
    // Further input is dropped from now on. beginRequest() was not called, so a refused request
    // appears neither in the log nor among those in flight.
    m_closing = true;
    m_buffer.clear();
    const QByteArray body = htmlPage(reasonPhrase(status), why);
    m_socket->write("HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status)
        + "\r\nContent-Type: " + HtmlType + "\r\nContent-Length: " + QByteArray::number(body.size())
        + "\r\nConnection: close\r\n\r\n" + body);
    // Closes after the waiting bytes have been written, so the client still gets the page.
    m_socket->disconnectFromHost();
}

// Decides the whole answer without sending anything or changing the server. A route set by the
// test wins over a built-in path of the same name, and a path that is neither gets a 404.
HttpServer::Connection::Answer HttpServer::Connection::answerFor(
    const HttpRequestRecord &request) const
{
    const HttpServer &server = *m_server;
    // Replaces the path for the choice of answer alone; the log keeps the one requested.
    const QString path = server.m_pageForEveryPath ? QStringLiteral("/page") : request.path;
    const QUrlQuery query(request.query);
    // Reads a number from the query. A missing or unreadable value gives the fallback, and the
    // result is clamped either way: "ms=-5" with a low of 0 gives 0.
    const auto number = [&query](const QString &name, qint64 fallback, qint64 low, qint64 high) {
        bool ok = false;
        const qint64 value = query.queryItemValue(name).toLongLong(&ok);
        return std::clamp(ok ? value : fallback, low, high);
    };

    Answer answer;
    answer.delayMs = server.m_answerDelayMs;
    if (const auto route = server.m_routes.constFind(path); route != server.m_routes.cend()) {
        answer.status = route->status;
        answer.body = route->body;
        answer.contentType = route->contentType;
        answer.headers = route->headers;
    } else if (path == u"/slow") {
        const qint64 ms = number(QStringLiteral("ms"), server.m_slowDelayMs, 0, 3600 * 1000);
        // Comes on top of the delay set for all answers: 100 there and "ms=50" here make 150.
        answer.delayMs += int(ms);
        answer.contentType = TextType;
        answer.body = "slow " + QByteArray::number(ms);
    } else if (path == u"/empty") {
        answer.contentType = TextType;
    } else if (path == u"/big") {
        answer.kind = Answer::Kind::Stream;
        answer.contentType = TextType;
        answer.streamLength = number(QStringLiteral("bytes"), DefaultBigBytes, 0, 1LL << 40);
        // Lets the announced length differ from what is sent: "bytes=100&length=200" stops after
        // 100 bytes with 200 promised, and "length=none" announces nothing.
        answer.declaredLength = query.queryItemValue(QStringLiteral("length")) == u"none"
            ? -1
            : number(QStringLiteral("length"), answer.streamLength, 0, 1LL << 40);
        answer.resetAtEnd = query.queryItemValue(QStringLiteral("end")) == u"reset";
    } else if (path == u"/endless") {
        // The length stays at -1, so the stream runs until the client leaves.
        answer.kind = Answer::Kind::Stream;
        answer.contentType = TextType;
    } else if (path == u"/encoded") {
        const QString coding = query.queryItemValue(QStringLiteral("coding"));
        const qint64 bytes = number(QStringLiteral("bytes"), DefaultEncodedBytes, 0, 1LL << 40);
        const bool zeros = query.queryItemValue(QStringLiteral("zeros")) == u"1";
        answer.contentType = TextType;
        // For a known coding, zeros are made and compressed piece by piece, so a small body can
        // stand for a huge one without holding it unpacked.
        answer.body = zeros ? compressed({}, coding, bytes) : compressed(bigBody(bytes), coding);
        if (query.queryItemValue(QStringLiteral("corrupt")) == u"1") {
            for (qsizetype i = answer.body.size() / 2; i < answer.body.size() / 2 + 16; ++i)
                answer.body[i] = char(answer.body[i] ^ 0x5a);
        }
        if (query.queryItemValue(QStringLiteral("cut")) == u"1")
            answer.body.truncate(answer.body.size() / 2);
        // HTTP's "deflate" means data in a zlib wrapper. Raw data is sent under the same name, so
        // a client can be tried with both forms.
        const QString sentAs = coding == u"raw-deflate" ? QStringLiteral("deflate") : coding;
        answer.headers.append(qMakePair(QByteArray("Content-Encoding"), sentAs.toLatin1()));
    } else if (path == u"/chunks" || path == u"/chunked") {
        const int count = int(number(QStringLiteral("count"), 40, 1, 100000));
        answer.pieceSize = int(number(QStringLiteral("size"), 100, 1, 1024 * 1024));
        answer.gapMs = int(number(QStringLiteral("gapMs"), 5, 0, 60000));
        answer.kind = path == u"/chunks" ? Answer::Kind::Pieces : Answer::Kind::Chunked;
        answer.contentType = TextType;
        // The lines of the body are as long as the pieces, so each write carries one line:
        // "count=3&size=10" gives three writes of 10 body bytes.
        answer.body = chunksBody(count, answer.pieceSize);
        answer.brokenChunk = query.queryItemValue(QStringLiteral("broken"));
    } else if (path == u"/auth") {
        QString user;
        QString password;
        // Missing, unreadable and wrong credentials end the same way, in a 401 with a challenge.
        if (basicCredentials(request, &user, &password) && user == server.m_user
            && password == server.m_password) {
            answer.body = htmlPage("Welcome", "Hello " + escaped(user));
        } else {
            answer.status = 401;
            answer.headers.append(qMakePair(QByteArray("WWW-Authenticate"),
                QByteArray("Basic realm=\"Sentrel test\", charset=\"UTF-8\"")));
            answer.body = htmlPage("Unauthorized", "This page needs a user name and password.");
        }
    } else if (path == u"/echo") {
        answer.contentType = TextType;
        answer.body = request.method + '\n' + request.header("content-type") + '\n' + request.body;
    } else if (path == u"/cookie") {
        answer.contentType = TextType;
        answer.body = "cookie set";
        // Fully decoded, so a value may carry characters that would otherwise split the query.
        answer.headers.append(qMakePair(QByteArray("Set-Cookie"),
            query.queryItemValue(QStringLiteral("set"), QUrl::FullyDecoded).toLatin1()
                + "; Path=/"));
    } else if (path == u"/headers") {
        answer.contentType = TextType;
        answer.body = "headers";
        // "line" makes one header with a value of that many bytes, "count" makes that many short
        // headers; both may be asked for together.
        const qint64 line = number(QStringLiteral("line"), 0, 0, 64LL * 1024 * 1024);
        if (line > 0)
            answer.headers.append(qMakePair(QByteArray("X-Long"), QByteArray(line, 'h')));
        const qint64 count = number(QStringLiteral("count"), 0, 0, 10LL * 1000 * 1000);
        for (qint64 i = 0; i < count; ++i) {
            const QByteArray index = QByteArray::number(i);
            answer.headers.append(qMakePair("X-Header-" + index, index));
        }
    } else if (path == u"/held") {
        answer.kind = Answer::Kind::Held;
        answer.contentType = TextType;
        answer.body = "held";
    } else if (path == u"/close") {
        answer.kind = Answer::Kind::Close;
    } else if (path == u"/loop") {
        // Redirects to itself, so a client that follows gets here again until it gives up.
        answer.status = 302;
        answer.headers.append(qMakePair(QByteArray("Location"), QByteArray("/loop")));
        answer.body = htmlPage("Found", "The page is here.");
    } else if (path == u"/404") {
        answer.status = 404;
        answer.body = htmlPage("Not Found", "This page is missing on purpose.");
    } else if (path == u"/500") {
        answer.status = 500;
        answer.body = htmlPage("Internal Server Error", "This page fails on purpose.");
    } else if (path == u"/redirect") {
        // Decoded before use: "to=%2Fpage%3Fa%3D1" redirects to "/page?a=1".
        const QString to = query.hasQueryItem(QStringLiteral("to"))
            ? query.queryItemValue(QStringLiteral("to"), QUrl::FullyDecoded)
            : QStringLiteral("/page");
        answer.status = 302;
        answer.headers.append(qMakePair(QByteArray("Location"), to.toUtf8()));
        answer.body = htmlPage("Found", "The page is at " + escaped(to) + '.');
    } else {
        answer.status = 404;
        answer.body = htmlPage("Not Found", "There is no page at " + escaped(path) + '.');
    }
    return answer;
}

void HttpServer::Connection::sendAnswer()
{
    if (m_answer.kind == Answer::Kind::Held) {
        // The connection stays busy, so requests sent behind this one wait in the buffer until
        // releaseHeld() lets it go on.
        m_server->m_held.append(this);
        return;
    }
    if (m_answer.kind == Answer::Kind::Close) {
        closeWithoutAnswer();
        return;
    }
    const int status = m_answer.status;
    // Answers with a 1xx, 204 or 304 status have no body in HTTP, so they get neither a
    // Content-Type nor a length here.
    const bool hasBody = status >= 200 && status != 204 && status != 304;
    const bool chunked = hasBody && m_answer.kind == Answer::Kind::Chunked;
    const bool stream = hasBody && m_answer.kind == Answer::Kind::Stream;
    if ((stream && m_answer.declaredLength < 0) || !m_answer.brokenChunk.isEmpty())
        m_keepAlive = false; // the end of the body is the end of the connection
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status)
        + "\r\nServer: sentrel-test\r\n";
    if (hasBody)
        head += "Content-Type: " + m_answer.contentType + "\r\n";
    for (const auto &[name, value] : std::as_const(m_answer.headers))
        head += name + ": " + value + "\r\n";
    if (chunked)
        head += "Transfer-Encoding: chunked\r\n";
    else if (stream && m_answer.declaredLength >= 0)
        head += "Content-Length: " + QByteArray::number(m_answer.declaredLength) + "\r\n";
    else if (hasBody && !stream)
        head += "Content-Length: " + QByteArray::number(m_answer.body.size()) + "\r\n";
    head += m_keepAlive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";

    // A HEAD request gets the same head as a GET, Content-Length included, and then no body.
    const bool sendBody = hasBody && !m_headOnly;
    if (!sendBody || m_answer.kind == Answer::Kind::Whole) {
        m_socket->write(sendBody ? QByteArray(head + m_answer.body) : head);
        finishAnswer();
        return;
    }
    m_sent = 0;
    m_socket->write(head);
    if (stream) {
        sendStream();
        return;
    }
    // Pushes the head out by itself, so that it does not wait to be joined to the first piece.
    m_socket->flush();
    sendNextPiece();
}

bool HttpServer::Connection::release(const QString &query)
{
    // True here lets releaseHeld() strike out a connection whose held request has already ended.
    if (!m_busy || m_gone || m_answer.kind != Answer::Kind::Held)
        return true; // nothing waits any more
    // Compared in the encoded form in which the client sent it.
    if (!query.isEmpty() && query != m_query)
        return false;
    // As a Whole answer it takes the normal way out of sendAnswer() instead of being held again.
    m_answer.kind = Answer::Kind::Whole;
    sendAnswer();
    return true;
}

void HttpServer::Connection::sendStream()
{
    // Writing may report bytes written at once; the loop below goes on by itself then.
    if (m_streaming)
        return;
    m_streaming = true;
    const auto done = qScopeGuard([this] { m_streaming = false; });
    // Copied, since m_answer is replaced when the request ends.
    const qint64 length = m_answer.streamLength;
    // Fills the socket up to the mark and returns; bytesWritten brings it back here. A stream of
    // 100000 bytes goes out as 65536 and then 34464.
    while (m_socket->bytesToWrite() < StreamBacklogBytes && (length < 0 || m_sent < length)) {
        const qint64 size = length < 0 ? StreamPieceBytes : qMin(StreamPieceBytes, length - m_sent);
        m_socket->write(bigBodyPiece(m_sent, size));
        m_sent += size;
    }
    // The end waits until the socket holds nothing more, because the reset in endShortStream()
    // would throw away bytes still queued. The last call finds m_sent equal to length, skips the
    // loop and goes on below.
    if (length < 0 || m_sent < length || m_socket->bytesToWrite() > 0)
        return; // more when the socket has taken what waits
    if (m_answer.declaredLength > length)
        endShortStream();
    else
        finishAnswer();
}

void HttpServer::Connection::endShortStream()
{
    // Read before m_answer is replaced below. The state is settled before endRequest() because its
    // signal may run code that comes back to this connection.
    const bool reset = m_answer.resetAtEnd;
    m_keepAlive = false;
    m_busy = false;
    m_closing = true;
    m_answer = Answer();
    m_server->endRequest(m_path, true);
    if (m_gone)
        return;
    if (reset) {
        // A zero linger time makes closing the socket send a reset instead of a FIN.
        const linger abortive{1, 0};
        ::setsockopt(
            int(m_socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
        // The linger option must already be set, as abort() closes the descriptor. If abort() has
        // led to lost() through a signal, the call after it does nothing.
        m_socket->abort();
        lost();
    } else {
        m_socket->disconnectFromHost();
    }
}

void HttpServer::Connection::sendNextPiece()
{
    const QByteArray piece = m_answer.body.mid(m_sent, m_answer.pieceSize);
    m_sent += piece.size();
    // True at once for an empty body, so that one ends after a single call.
    const bool last = m_sent >= m_answer.body.size();
    if (m_answer.kind == Answer::Kind::Chunked) {
        QByteArray frame;
        // Framing is broken in the last chunk alone; the ones before it are good. For 100 bytes
        // "cut" announces c8 (200), "crlf" puts "xx" where the line end belongs, and "size" sends
        // no hex number. Another non-empty value just leaves out the closing zero chunk.
        const QString broken = last ? m_answer.brokenChunk : QString();
        if (broken == u"cut")
            frame = QByteArray::number(piece.size() + 100, 16) + "\r\n" + piece;
        else if (broken == u"crlf")
            frame = QByteArray::number(piece.size(), 16) + "\r\n" + piece + "xx";
        else if (broken == u"size")
            frame = "zz\r\n" + piece + "\r\n";
        else if (!piece.isEmpty())
            frame = QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
        if (last && broken.isEmpty())
            frame += "0\r\n\r\n";
        m_socket->write(frame);
    } else {
        m_socket->write(piece);
    }
    // Sends the piece now; otherwise pieces with small gaps could be gathered into one write.
    m_socket->flush();
    if (last)
        finishAnswer();
    else
        later(m_answer.gapMs, [this] { sendNextPiece(); });
}

void HttpServer::Connection::finishAnswer()
{
    // The request is over before endRequest() emits its signal, so a slot that comes back to this
    // connection finds it idle. m_path is still valid for that call.
    m_busy = false;
    m_answer = Answer();
    if (!m_keepAlive)
        m_closing = true;
    m_server->endRequest(m_path, true);
    // A slot may have lost the connection. If not, requests already buffered are taken up by
    // processBuffer(), because no new readyRead is certain to come for them.
    if (m_gone)
        return;
    if (m_closing)
        m_socket->disconnectFromHost();
    else
        processBuffer();
}

void HttpServer::Connection::closeWithoutAnswer()
{
    m_busy = false;
    m_closing = true;
    m_buffer.clear();
    m_answer = Answer();
    // Counts as answered: the close is what the test asked for, unlike a client that leaves early.
    m_server->endRequest(m_path, true);
    if (!m_gone)
        m_socket->disconnectFromHost();
}

void HttpServer::Connection::lost()
{
    if (m_gone)
        return;
    // Set first, so that the signals that follow cannot run this a second time. A request in
    // flight is reported as aborted once the server has forgotten the connection.
    m_gone = true;
    m_timer->stop();
    m_step = nullptr;
    m_buffer.clear();
    m_answer = Answer();
    m_server->forgetConnection(this);
    if (m_busy) {
        m_busy = false;
        m_server->endRequest(m_path, false);
    }
    // Not deleted directly, because this can run inside a signal of the socket or below another
    // method of this object that still returns through it.
    deleteLater(); // the socket goes with it
}

void HttpServer::Connection::later(int ms, std::function<void()> step)
{
    // There is room for one step: a new one replaces the old and restarts the timer. Even with 0
    // ms it runs from the event loop, not from here.
    m_step = std::move(step);
    m_timer->start(ms);
}

HttpServer::HttpServer(QObject *parent) : QObject(parent), m_listener(new QTcpServer(this))
{
    listen();
}

HttpServer::HttpServer(Ipv6, QObject *parent)
    : QObject(parent), m_listener(new QTcpServer(this)), m_ipv6(true)
{
    listen();
}

HttpServer::HttpServer(const TestCertificate &certificate, QObject *parent)
    : QObject(parent), m_tls(true)
{
    auto *server = new QSslServer(this);
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(certificate.certificate);
    configuration.setPrivateKey(certificate.key);
    // Clients are not asked for a certificate of their own.
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    server->setSslConfiguration(configuration);
    m_listener = server;
    listen();
}

void HttpServer::listen()
{
    m_clock.start();
    setPage(htmlPage("Sentrel test page", "This page stays the same until a test changes it."));
    // A long queue lets many clients connect at once while the event loop is busy elsewhere.
    m_listener->setListenBacklogSize(1024);
    // Both signals may come for one connection; acceptConnections() empties the queue, so a second
    // call finds nothing left.
    connect(m_listener, &QTcpServer::newConnection, this, &HttpServer::acceptConnections);
    // A TLS connection waits for its handshake before it is handed over.
    connect(
        m_listener, &QTcpServer::pendingConnectionAvailable, this, &HttpServer::acceptConnections);
    // Port 0 lets the system choose a free one, so servers can run side by side. A failure is just
    // warned about here; isListening() tells a caller.
    if (!m_listener->listen(m_ipv6 ? QHostAddress::LocalHostIPv6 : QHostAddress::LocalHost, 0))
        qWarning("HttpServer cannot listen: %s", qPrintable(m_listener->errorString()));
}

HttpServer::~HttpServer()
{
    m_listener->close();
    // Connections are deleted while the members they refer to still exist; left to the QObject
    // base, they would go after those members.
    const QList<Connection *> open = std::exchange(m_connections, {});
    qDeleteAll(open);
}

bool HttpServer::isListening() const
{
    return m_listener->isListening();
}

quint16 HttpServer::port() const
{
    return m_listener->serverPort();
}

// Adds a leading slash when path has none and takes the rest as given, without encoding it. The
// IPv6 address needs its brackets to keep its colons apart from the port.
QString HttpServer::url(const QString &path) const
{
    const QString slash = path.startsWith(u'/') ? QString() : QStringLiteral("/");
    const QString host = m_ipv6 ? QStringLiteral("[::1]:") : QStringLiteral("127.0.0.1:");
    const QString origin = (m_tls ? QStringLiteral("https://") : QStringLiteral("http://")) + host;
    return origin + QString::number(port()) + slash + path;
}

void HttpServer::setPage(const QByteArray &body, const QByteArray &contentType)
{
    setRoute(QStringLiteral("/page"), 200, body, contentType);
}

void HttpServer::setRoute(
    const QString &path, int status, const QByteArray &body, const QByteArray &contentType)
{
    // Replaces the whole route, headers included, so setRouteHeaders() must come after this call
    // to have an effect.
    m_routes.insert(path, Route{status, body, contentType, {}});
}

void HttpServer::setRouteHeaders(
    const QString &path, const QList<QPair<QByteArray, QByteArray>> &headers)
{
    // Makes a route when the path has none yet.
    m_routes[path].headers = headers;
}

void HttpServer::removeRoute(const QString &path)
{
    // A built-in path that the route had covered answers again; a path without one gives a 404
    // from then on.
    m_routes.remove(path);
}

void HttpServer::setSlowDelayMs(int ms)
{
    m_slowDelayMs = std::max(0, ms);
}

void HttpServer::setAnswerDelayMs(int ms)
{
    m_answerDelayMs = std::max(0, ms);
}

void HttpServer::setPageForEveryPath(bool on)
{
    m_pageForEveryPath = on;
}

void HttpServer::releaseHeld(const QString &query)
{
    // The list is taken out first, because release() sends and its signals may add to m_held or
    // call this again. Connections whose query does not match are put back; vanished ones are null
    // and fall out.
    const QList<QPointer<Connection>> held = std::exchange(m_held, {});
    for (const QPointer<Connection> &connection : held) {
        if (connection && !connection->release(query))
            m_held.append(connection);
    }
}

void HttpServer::setCredentials(const QString &user, const QString &password)
{
    m_user = user;
    m_password = password;
}

int HttpServer::requestCount(const QString &path) const
{
    // Compares the decoded path without its query. Requests that were aborted later count too, as
    // they are logged when they start.
    return int(std::count_if(m_log.cbegin(), m_log.cend(),
        [&path](const HttpRequestRecord &request) { return request.path == path; }));
}

HttpRequestRecord HttpServer::lastRequest() const
{
    return m_log.isEmpty() ? HttpRequestRecord() : m_log.constLast();
}

void HttpServer::resetCounters()
{
    m_log.clear();
    // Starts from the requests still open, not from zero, since they go on counting. Connection
    // ids also run on, so one is not given out twice.
    m_maxInFlight = m_inFlight;
    m_connectionCount = 0;
    m_bytesReceived = 0;
    m_lastAuthUser.clear();
    m_lastAuthPassword.clear();
}

QByteArray HttpServer::bigBody(qint64 bytes)
{
    return bigBodyPiece(0, bytes);
}

// The bytes depend on the offset alone, so pieces sent one after another join up to exactly what
// bigBody() gives for the whole length.
QByteArray HttpServer::bigBodyPiece(qint64 offset, qint64 size)
{
    static constexpr char alphabet[]
        = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // Leaves out the terminating null, which makes 62.
    constexpr qint64 letters = sizeof alphabet - 1;
    // The lines repeat after as many lines as the alphabet has letters.
    static const QByteArray period = [] {
        QByteArray bytes(letters * 64, Qt::Uninitialized);
        for (qint64 i = 0; i < bytes.size(); ++i) {
            const qint64 column = i % 64;
            bytes[i] = column == 63 ? '\n' : alphabet[(i / 64 + column) % letters];
        }
        return bytes;
    }();
    QByteArray body(std::max<qint64>(0, size), Qt::Uninitialized);
    char *out = body.data();
    for (qint64 n = 0; n < body.size();) {
        // Finds the place in the repeating block and copies up to its end or the end of the piece.
        // Offset 65536 falls at 2048, so the first run is at most 1920 bytes and later ones start
        // at 0.
        const qint64 at = (offset + n) % period.size();
        const qint64 run = std::min(period.size() - at, body.size() - n);
        std::memcpy(out + n, period.constData() + at, size_t(run));
        n += run;
    }
    return body;
}

QByteArray HttpServer::compressed(const QByteArray &bytes, const QString &coding, qint64 zeros)
{
    // zlib takes the wrapper from this number: 16 added to the window size gives gzip, the plain
    // size a zlib wrapper, a negative one no wrapper. 0 is this function's own mark for a coding
    // it does not know, which returns the bytes and zeros uncompressed.
    const int windowBits = coding == u"gzip" ? 15 + 16
        : coding == u"deflate"               ? 15
        : coding == u"raw-deflate"           ? -15
                                             : 0;
    if (windowBits == 0) {
        QByteArray plain = bytes;
        plain.append(QByteArray(zeros, '\0'));
        return plain;
    }
    z_stream stream = {};
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
    QByteArray out;
    char buffer[64 * 1024];
    const auto feed = [&](const char *data, qint64 size, int flush) {
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data));
        stream.avail_in = uInt(size);
        // A full output buffer means deflate may hold more, so it is called again; room left over
        // means that it has taken the input and written what it can for this flush mode.
        do {
            stream.next_out = reinterpret_cast<Bytef *>(buffer);
            stream.avail_out = sizeof buffer;
            deflate(&stream, flush);
            out.append(buffer, qsizetype(sizeof buffer - stream.avail_out));
        } while (stream.avail_out == 0);
    };
    feed(bytes.constData(), bytes.size(), Z_NO_FLUSH);
    // One piece is fed again and again: 2.5 MiB of zeros go in as 1, 1 and 0.5 MiB.
    const QByteArray zeroPiece(1024 * 1024, '\0');
    for (qint64 left = zeros; left > 0; left -= zeroPiece.size())
        feed(zeroPiece.constData(), qMin<qint64>(left, zeroPiece.size()), Z_NO_FLUSH);
    // Without this closing call the data zlib still holds and the trailer would be missing.
    feed(nullptr, 0, Z_FINISH);
    deflateEnd(&stream);
    return out;
}

QByteArray HttpServer::chunksBody(int count, int size)
{
    QByteArray body;
    body.reserve(qsizetype(std::max(0, count)) * std::max(1, size));
    for (int i = 0; i < count; ++i) {
        QByteArray piece = "piece " + QByteArray::number(i) + ' ';
        body += piece.leftJustified(std::max(0, size - 1), '.', true) + '\n';
    }
    return body;
}

void HttpServer::acceptConnections()
{
    // One signal may stand for several waiting connections, so the queue is emptied.
    while (QTcpSocket *socket = m_listener->nextPendingConnection()) {
        ++m_connectionCount;
        m_connections.append(new Connection(this, socket, ++m_connectionIds));
    }
}

void HttpServer::beginRequest(const HttpRequestRecord &request)
{
    QString user;
    QString password;
    // Credentials are noted on any path and whether right or wrong; a request without them leaves
    // the last ones in place.
    if (basicCredentials(request, &user, &password)) {
        m_lastAuthUser = user;
        m_lastAuthPassword = password;
    }
    m_log.append(request);
    // Log and counters are up to date before the signal, so a slot can already read them.
    ++m_inFlight;
    m_maxInFlight = std::max(m_maxInFlight, m_inFlight);
    Q_EMIT requestStarted(request.path);
}

void HttpServer::endRequest(const QString &path, bool answered)
{
    // Balances the increment in beginRequest(), before the signal, so a slot sees the count
    // without this request.
    --m_inFlight;
    if (answered)
        Q_EMIT requestAnswered(path);
    else
        Q_EMIT requestAborted(path);
}

void HttpServer::forgetConnection(Connection *connection)
{
    // Takes it off the list and no more; the connection deletes itself.
    m_connections.removeOne(connection);
}

} // namespace sentrel::test
