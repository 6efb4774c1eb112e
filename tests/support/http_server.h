#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>

class QTcpServer;

namespace sentrel::test {

struct TestCertificate;

// One request as the server received it.
struct HttpRequestRecord
{
    QByteArray method; // "GET", "POST", or any other token
    QByteArray target; // as sent, query included
    QString path; // decoded, without the query
    QString query; // without "?", still encoded
    QByteArray version; // "HTTP/1.1"
    // In the order sent, with the names as sent.
    QList<QPair<QByteArray, QByteArray>> headers;
    // With a chunked transfer coding undone.
    QByteArray body;
    // When the whole request was in, on the server's clock (HttpServer::elapsedMs()).
    qint64 arrivalMs = 0;
    // The connection it came on, counting from 1 per server.
    int connection = 0;

    // The value of a header (names compared without case); repeated headers joined by ", ".
    QByteArray header(const QByteArray &name) const;
};

// A real HTTP/1.1 server on 127.0.0.1 for tests. It listens on a free port from construction
// and serves on the event loop of the thread that made it (no threads, no blocking waits).
// Requests on a connection are answered in order; connections stay open unless the client
// asks for "Connection: close" (or speaks HTTP/1.0 without keep-alive). A client that shuts
// down its sending side counts as gone: QTcpSocket reports that as a disconnection.
//
// Routes (routes set with setRoute() come first; the query never takes part in matching):
//   /page                 the page set with setPage() (a small HTML page at first)
//   /slow?ms=N            the text "slow N" after N ms; without ms, after slowDelayMs()
//   /empty                200 with an empty body
//   /big?bytes=N          200, bigBody(N) as text/plain (N defaults to 1 MiB), made as it is
//                         sent, so a body of any size costs the server little memory;
//                         &length=M declares a Content-Length of M instead: a body shorter
//                         than that ends by closing the connection, or with &end=reset by a
//                         connection reset; &length=none sends no length and closes the
//                         connection after the body
//   /endless              200 with no length and "Connection: close": bigBody's lines for as
//                         long as the client reads
//   /chunks               200 with Content-Length, the body chunksBody() sent in separate
//                         writes; ?count=40&size=100&gapMs=5 are the defaults
//   /chunked              the same pieces with Transfer-Encoding: chunked, one chunk each;
//                         &broken=HOW breaks the framing of the last chunk and then closes the
//                         connection: "cut" sends fewer bytes than its size line says,
//                         "crlf" sends "xx" where its closing CR LF belongs, "noend" leaves
//                         out the closing chunk, "size" gives it a size line that is no
//                         hexadecimal number
//   /encoded?coding=C     bigBody(N) (?bytes=N, 64 KiB at first; with &zeros=1, N zero bytes)
//                         compressed with C (gzip, deflate in the zlib format, raw-deflate) and
//                         sent with "Content-Encoding: C" (raw-deflate is sent as "deflate");
//                         any other C sends the bytes as they are under that name; &corrupt=1
//                         damages the compressed bytes in the middle, &cut=1 drops their second
//                         half
//   /auth                 basic authentication: 401 with WWW-Authenticate when the
//                         credentials are missing or wrong, 200 with "Hello USER" when they
//                         match setCredentials() (at first "sentrel" / "secret")
//   /echo                 any method: "METHOD\nCONTENT-TYPE\nBODY" as text/plain
//   /cookie?set=N=V       "cookie set" with the header "Set-Cookie: N=V; Path=/"
//   /headers?line=N       200 "headers" with a header "X-Long: " and N bytes of value;
//                         &count=M (or count alone) adds M headers "X-Header-I: I" as well
//   /held                 200 "held", but only once releaseHeld() lets it go: until then the
//                         request stays in flight
//   /close                closes the connection without answering
//   /404, /500            that status with a small HTML body
//   /redirect             302 to "/page" (or to ?to=TARGET, which is sent as given)
//   /loop                 302 to itself, for ever
//   anything else         404 with a small HTML body
// HEAD gets the headers GET would get, without the body.
class HttpServer : public QObject
{
    Q_OBJECT

public:
    explicit HttpServer(QObject *parent = nullptr);
    // The same server on the IPv6 loopback address: url() names "http://[::1]:PORT/".
    enum class Ipv6 { Loopback };
    explicit HttpServer(Ipv6, QObject *parent = nullptr);
    // The same server speaking HTTPS with certificate; url() then names
    // "https://127.0.0.1:PORT/", an address the certificate is made for.
    explicit HttpServer(const TestCertificate &certificate, QObject *parent = nullptr);
    ~HttpServer() override;

    bool isListening() const;
    quint16 port() const;
    // "http://127.0.0.1:PORT/path"; a path without a leading "/" gets one.
    QString url(const QString &path = QStringLiteral("/")) const;

    // The body and type /page answers with.
    void setPage(const QByteArray &body,
        const QByteArray &contentType = QByteArrayLiteral("text/html; charset=utf-8"));
    // Answers path (without query) with status and body; replaces an earlier route or a
    // built-in one. Takes effect from the next request.
    void setRoute(const QString &path, int status, const QByteArray &body,
        const QByteArray &contentType = QByteArrayLiteral("text/html; charset=utf-8"));
    void removeRoute(const QString &path);
    // Header lines the route set with setRoute() sends besides its own, in this order.
    void setRouteHeaders(const QString &path, const QList<QPair<QByteArray, QByteArray>> &headers);

    // How long /slow without "?ms=" waits (1000 ms at first).
    void setSlowDelayMs(int ms);
    int slowDelayMs() const { return m_slowDelayMs; }
    // A delay before every answer, whatever the route, on top of the route's own delay.
    void setAnswerDelayMs(int ms);
    // When on, every request, whatever its path, gets the /page answer.
    void setPageForEveryPath(bool on);
    // Answers the requests to /held received so far; with a query, only those with that
    // query ("n=2" for /held?n=2).
    void releaseHeld(const QString &query = QString());

    // The credentials /auth accepts.
    void setCredentials(const QString &user, const QString &password);
    // What the last request with basic credentials sent (to any path), empty before one.
    QString lastAuthUser() const { return m_lastAuthUser; }
    QString lastAuthPassword() const { return m_lastAuthPassword; }

    // Requests received in full and not yet answered, and the most there were at once.
    int inFlight() const { return m_inFlight; }
    int maxInFlight() const { return m_maxInFlight; }
    // Requests received in full, all of them or those to one path.
    int requestCount() const { return int(m_log.size()); }
    int requestCount(const QString &path) const;
    // Connections accepted.
    int connectionCount() const { return m_connectionCount; }

    // Request bytes read on all connections.
    qint64 bytesReceived() const { return m_bytesReceived; }
    // In arrival order.
    QList<HttpRequestRecord> requests() const { return m_log; }
    // An empty record when none came.
    HttpRequestRecord lastRequest() const;

    // Starts the counts, the log and the last credentials afresh. Requests still being
    // answered stay in flight; maxInFlight() starts from their number.
    void resetCounters();

    // Milliseconds since the server was made: the clock of HttpRequestRecord::arrivalMs.
    qint64 elapsedMs() const { return m_clock.elapsed(); }

    // The body of /big?bytes=N: lines of 63 characters from a repeating alphabet and "\n".
    static QByteArray bigBody(qint64 bytes);
    // The bytes of that body from offset on, at most size of them.
    static QByteArray bigBodyPiece(qint64 offset, qint64 size);
    // The body of /encoded: bytes compressed with coding ("gzip", "deflate", "raw-deflate");
    // zeros bytes of zero are compressed after them, without ever being held whole.
    static QByteArray compressed(const QByteArray &bytes, const QString &coding, qint64 zeros = 0);
    // The body of /chunks and /chunked: count pieces of size bytes, each "piece N " padded
    // with "." and ending in "\n".
    static QByteArray chunksBody(int count = 40, int size = 100);

Q_SIGNALS:
    // A request was received in full.
    void requestStarted(const QString &path);
    // Its answer was handed to the socket in full (for /close: the connection was closed).
    void requestAnswered(const QString &path);
    // The client went away before its answer was complete.
    void requestAborted(const QString &path);

private:
    class Connection;
    struct Route
    {
        int status = 200;
        QByteArray body;
        QByteArray contentType;
        QList<QPair<QByteArray, QByteArray>> headers;
    };

    void listen();
    void acceptConnections();
    void beginRequest(const HttpRequestRecord &request);
    void endRequest(const QString &path, bool answered);
    void forgetConnection(Connection *connection);

    QTcpServer *m_listener = nullptr;
    bool m_tls = false;
    bool m_ipv6 = false;
    QList<Connection *> m_connections;
    QHash<QString, Route> m_routes;
    QElapsedTimer m_clock;
    QList<HttpRequestRecord> m_log;
    QString m_user = QStringLiteral("sentrel");
    QString m_password = QStringLiteral("secret");
    QString m_lastAuthUser;
    QString m_lastAuthPassword;
    int m_slowDelayMs = 1000;
    int m_answerDelayMs = 0;
    bool m_pageForEveryPath = false;
    QList<QPointer<Connection>> m_held; // whose /held request waits for releaseHeld()
    int m_inFlight = 0;
    int m_maxInFlight = 0;
    int m_connectionCount = 0;
    int m_connectionIds = 0;
    qint64 m_bytesReceived = 0;
};

} // namespace sentrel::test
