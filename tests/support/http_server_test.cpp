/*
 * Checks the test HTTP server from the client's side: what clients receive, and what the server
 * records about them. Many tests fetch with Qt's network client; where exact bytes, a split
 * request or an abrupt end matter, a raw TCP client sends a request written by hand. Replies and
 * received bytes arrive through the event loop, so a test has to wait with a signal spy, qWaitFor
 * or finished() before it looks at results or counters. The last test checks the TLS certificates
 * instead.
 */
#include "support/http_server.h"
#include "support/test_certificate.h"
#include "support/wait.h"

#include <QAuthenticator>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

using namespace Qt::Literals::StringLiterals;

// Bodies in failure messages: their size and how they start.
inline void PrintTo(const QByteArray &bytes, std::ostream *os)
{
    *os << bytes.size() << " bytes \"" << bytes.left(200).toPercentEncoding(" <>/=:;\"").constData()
        << (bytes.size() > 200 ? "\"..." : "\"");
}

namespace sentrel::test {
namespace {


// Waits for the reply to end and hands the same pointer back, so calls can be chained as in
// finished(reply)->readAll(). A timeout is recorded as a failure but does not stop the test, and
// the reply then comes back unfinished.
QNetworkReply *finished(QNetworkReply *reply)
{
    // A reply that has already ended will not emit finished again, so waiting for the signal would
    // run into the timeout.
    if (!reply->isFinished()) {
        QSignalSpy done(reply, &QNetworkReply::finished);
        EXPECT_TRUE(done.wait(waitMs)) << qPrintable(reply->url().toString());
    }
    return reply;
}

int statusOf(QNetworkReply *reply)
{
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

struct RawResponse
{
    // The status line and headers. The line end of the last header is kept (hence end + 2), so a
    // search for a header with its line end also matches in last place.
    QByteArray head;
    QByteArray body;
};

// Splits what a raw client received into answers; those listed in headOnly have no body.
QList<RawResponse> splitResponses(QByteArray data, const QList<int> &headOnly = {})
{
    QList<RawResponse> responses;
    while (!data.isEmpty()) {
        // An answer whose blank line has not come is dropped silently, which is why callers check
        // the number of answers first.
        const qsizetype end = data.indexOf("\r\n\r\n");
        if (end < 0)
            break;
        RawResponse response{data.left(end + 2), {}};
        data.remove(0, end + 4);
        qsizetype length = 0;
        for (const QByteArray &line : response.head.split('\n')) {
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        }
        // The answer is not appended yet, so the list's size is its index: with {2}, the third
        // answer is taken without a body. Its Content-Length may still be above 0, and removing
        // that many bytes would eat into the next answer.
        if (!headOnly.contains(responses.size())) {
            // left() yields what there is when fewer bytes came than announced: 10 bytes under a
            // Content-Length of 20 give a 10-byte body.
            response.body = data.left(length);
            data.remove(0, length);
        }
        responses.append(response);
    }
    return responses;
}

class HttpServerTest : public ::testing::Test
{
protected:
    // Keeps a proxy configured for the system or the application from getting between the client
    // and the local server.
    HttpServerTest() { manager.setProxy(QNetworkProxy::NoProxy); }

    QNetworkRequest request(const QString &path) const
    {
        return QNetworkRequest(QUrl(server.url(path)));
    }
    QNetworkReply *get(const QString &path) { return finished(manager.get(request(path))); }

    // A raw client connected to the server, collecting all it receives.
    struct RawClient
    {
        // Connects at once and waits until the connection stands. The readyRead handler captures
        // this, so a client has to stay where it was built.
        explicit RawClient(quint16 port)
        {
            QObject::connect(
                &socket, &QTcpSocket::readyRead, &socket, [this] { received += socket.readAll(); });
            QSignalSpy connected(&socket, &QTcpSocket::connected);
            socket.connectToHost(QHostAddress::LocalHost, port);
            EXPECT_TRUE(connected.wait(waitMs));
        }
        QTcpSocket socket;
        QByteArray received;
    };

    // Declared before the manager and so destroyed after it: the client and the replies it owns
    // are gone before the server.
    HttpServer server;
    QNetworkAccessManager manager;
};

TEST_F(HttpServerTest, KeepsTheConnectionForASecondRequestAndServesTheChangedPage)
{
    ASSERT_TRUE(server.isListening());
    server.setPage("<p>first</p>");
    QNetworkReply *first = get(u"/page"_s);
    EXPECT_EQ(first->error(), QNetworkReply::NoError);
    EXPECT_EQ(first->readAll(), "<p>first</p>");
    EXPECT_EQ(first->header(QNetworkRequest::ContentTypeHeader).toString(),
        u"text/html; charset=utf-8"_s);

    server.setRoute(u"/page"_s, 200, "second", "text/plain");
    QNetworkReply *second = get(u"/page"_s);
    EXPECT_EQ(second->readAll(), "second");
    EXPECT_EQ(second->rawHeader("Connection").toLower(), "keep-alive");

    ASSERT_EQ(server.requestCount(), 2);
    EXPECT_EQ(server.connectionCount(), 1);
    EXPECT_EQ(server.requests().at(0).connection, server.requests().at(1).connection);
    EXPECT_LE(server.requests().at(0).arrivalMs, server.requests().at(1).arrivalMs);
}

// Sends four requests over one raw connection, the first cut inside its body. Content-Length is 11
// and "hello" brings 5 bytes; the next write starts with the 6 missing ones and goes straight on
// with three more requests.
TEST_F(HttpServerTest, ReadsABodyInSeveralPartsAndAnswersPipelinedRequestsInOrder)
{
    server.setPage("<p>pipelined</p>");
    RawClient client(server.port());
    QSignalSpy disconnected(&client.socket, &QTcpSocket::disconnected);

    const QByteArray start = "POST /echo HTTP/1.1\r\nHost: a\r\nContent-Type: text/plain\r\n"
                             "Content-Length: 11\r\n\r\nhello";
    client.socket.write(start);
    // Waiting for the byte count gives the next check its meaning: the server has the whole first
    // part and still counts no request.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.bytesReceived() == start.size(); }, waitMs));
    EXPECT_EQ(server.requestCount(), 0);

    client.socket.write(" world"
                        "GET /page HTTP/1.1\r\nHost: a\r\n\r\n"
                        "HEAD /page HTTP/1.1\r\nHost: a\r\n\r\n"
                        "GET /empty HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n");
    // The last request asks for the connection to be closed, so the disconnect marks the point
    // after which no more bytes come.
    ASSERT_TRUE(QTest::qWaitFor([&] { return disconnected.count() == 1; }, waitMs));

    const QList<RawResponse> responses = splitResponses(client.received, {2});
    ASSERT_EQ(responses.size(), 4);
    for (const RawResponse &response : responses)
        EXPECT_TRUE(response.head.startsWith("HTTP/1.1 200 OK\r\n")) << response.head.constData();
    EXPECT_EQ(responses[0].body, "POST\ntext/plain\nhello world");
    EXPECT_EQ(responses[1].body, "<p>pipelined</p>");
    // 16 is the length of "<p>pipelined</p>": the answer to HEAD states the size of the body it
    // leaves out.
    EXPECT_TRUE(responses[2].head.contains("Content-Length: 16\r\n"));
    EXPECT_TRUE(responses[3].head.contains("Content-Length: 0\r\n"));
    EXPECT_TRUE(responses[3].head.contains("Connection: close\r\n"));
    EXPECT_TRUE(client.received.endsWith("\r\n\r\n"));

    ASSERT_EQ(server.requestCount(), 4);
    EXPECT_EQ(server.requests().at(0).body, "hello world");
    EXPECT_EQ(server.requests().at(0).header("content-type"), "text/plain");
    EXPECT_EQ(server.requests().at(3).connection, server.requests().at(0).connection);
}

TEST_F(HttpServerTest, EchoesPostAndCustomMethodsWithTypeAndBody)
{
    QNetworkRequest form = request(u"/echo"_s);
    form.setHeader(QNetworkRequest::ContentTypeHeader, u"application/x-www-form-urlencoded"_s);
    QNetworkReply *post = finished(manager.post(form, QByteArray("a=1&b=two")));
    EXPECT_EQ(post->readAll(), "POST\napplication/x-www-form-urlencoded\na=1&b=two");

    const QByteArray upload = HttpServer::bigBody(3'000'000);
    QNetworkRequest binary = request(u"/echo"_s);
    binary.setHeader(QNetworkRequest::ContentTypeHeader, u"application/octet-stream"_s);
    QNetworkReply *custom = finished(manager.sendCustomRequest(binary, "PURGE", upload));
    EXPECT_EQ(custom->readAll(), "PURGE\napplication/octet-stream\n" + upload);
    EXPECT_EQ(server.lastRequest().method, "PURGE");
    EXPECT_EQ(server.lastRequest().body.size(), upload.size());
}

TEST_F(HttpServerTest, BasicAuthenticationAcceptsOnlyTheSetCredentialsAndRecordsThem)
{
    // The colon and the ö are the hard cases: Basic credentials travel as user:password in Base64,
    // so only the first colon may split them, and both ends have to agree on the text encoding.
    const QString password = u"pa:ss w\u00f6rd"_s;
    server.setCredentials(u"alice"_s, password);
    struct Outcome
    {
        QNetworkReply::NetworkError error;
        int status;
        QByteArray body;
    };
    const auto fetchAs = [this](const QString &user, const QString &secret) {
        QNetworkAccessManager fresh; // keeps no credentials from an earlier attempt
        fresh.setProxy(QNetworkProxy::NoProxy);
        int asked = 0;
        QObject::connect(&fresh, &QNetworkAccessManager::authenticationRequired, &fresh,
            [&](QNetworkReply *, QAuthenticator *authenticator) {
                // Credentials are offered for the first challenge alone. When they are refused Qt
                // asks again, and leaving the authenticator untouched then ends the request with
                // AuthenticationRequiredError instead of another try.
                if (asked++ == 0) {
                    authenticator->setUser(user);
                    authenticator->setPassword(secret);
                }
            });
        QNetworkReply *reply = finished(fresh.get(request(u"/auth"_s)));
        // The reply is owned by fresh and goes with it, so its values are copied out here.
        return Outcome{reply->error(), statusOf(reply), reply->readAll()};
    };

    const Outcome right = fetchAs(u"alice"_s, password);
    EXPECT_EQ(right.error, QNetworkReply::NoError);
    EXPECT_EQ(right.status, 200);
    EXPECT_TRUE(right.body.contains("Hello alice")) << right.body.constData();
    EXPECT_EQ(server.lastAuthUser(), u"alice"_s);
    EXPECT_EQ(server.lastAuthPassword(), password);

    const Outcome wrong = fetchAs(u"alice"_s, u"guess"_s);
    EXPECT_EQ(wrong.error, QNetworkReply::AuthenticationRequiredError);
    EXPECT_EQ(wrong.status, 401);
    EXPECT_EQ(server.lastAuthPassword(), u"guess"_s);
    EXPECT_TRUE(server.lastRequest().header("authorization").startsWith("Basic "));
}

TEST_F(HttpServerTest, SlowAnswersComeAfterTheirDelay)
{
    server.setSlowDelayMs(300);
    // The clock starts before the request is sent, so it covers the full delay. Only lower bounds
    // are checked, because a busy machine can make an answer later.
    QElapsedTimer clock;
    clock.start();
    QNetworkReply *byDefault = get(u"/slow"_s);
    EXPECT_GE(clock.elapsed(), 300);
    EXPECT_EQ(byDefault->readAll(), "slow 300");

    clock.restart();
    QNetworkReply *asked = get(u"/slow?ms=150"_s);
    EXPECT_GE(clock.elapsed(), 150);
    EXPECT_EQ(asked->readAll(), "slow 150");
}

TEST_F(HttpServerTest, AHeldRequestIsAnsweredOnceReleased)
{
    QNetworkReply *first = manager.get(request(u"/held?n=1"_s));
    QNetworkReply *second = manager.get(request(u"/held?n=2"_s));
    // Both requests must have reached the server before one is released, or n=2 might not be there
    // to release yet.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.inFlight() == 2; }, waitMs));
    EXPECT_EQ(get(u"/page"_s)->error(), QNetworkReply::NoError) << "others are answered";
    EXPECT_FALSE(first->isFinished());

    // The text picks the request by its query: n=2 is answered while n=1 stays in flight.
    server.releaseHeld(u"n=2"_s);
    EXPECT_EQ(finished(second)->readAll(), "held");
    EXPECT_FALSE(first->isFinished());
    EXPECT_EQ(server.inFlight(), 1);

    server.releaseHeld();
    EXPECT_EQ(finished(first)->readAll(), "held");
    EXPECT_EQ(server.inFlight(), 0);
}

TEST_F(HttpServerTest, CountsThreeParallelSlowRequestsInFlightTogether)
{
    QList<QNetworkReply *> replies;
    // The three are started before the first wait; fetched one after another they would not
    // overlap. The delay of 500 ms leaves time for the later ones to arrive while the first still
    // waits.
    for (int i = 0; i < 3; ++i)
        replies.append(manager.get(request(u"/slow?ms=500"_s)));
    for (QNetworkReply *reply : replies)
        EXPECT_EQ(finished(reply)->error(), QNetworkReply::NoError);

    EXPECT_EQ(server.maxInFlight(), 3);
    EXPECT_EQ(server.inFlight(), 0);
    // Unless pipelining is allowed, Qt's client does not put a request on a connection that still
    // waits for an answer, so three at once take three connections.
    EXPECT_EQ(server.connectionCount(), 3);
    server.resetCounters();
    EXPECT_EQ(server.maxInFlight(), 0);
    EXPECT_EQ(server.requestCount(), 0);
}

TEST_F(HttpServerTest, SendsAMultiMegabyteBody)
{
    QNetworkReply *reply = get(u"/big?bytes=6000000"_s);
    EXPECT_EQ(reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(), 6'000'000);
    EXPECT_EQ(reply->readAll(), HttpServer::bigBody(6'000'000));
}

TEST_F(HttpServerTest, SendsBodiesInSeparatePieces)
{
    // Not fetched through get(): the readyRead counter has to be connected before the event loop
    // delivers the first piece.
    QNetworkReply *pieces = manager.get(request(u"/chunks"_s));
    int reads = 0;
    QObject::connect(pieces, &QNetworkReply::readyRead, pieces, [&reads] { ++reads; });
    finished(pieces);
    const QByteArray body = pieces->readAll();
    EXPECT_GT(body.size(), 1024);
    EXPECT_EQ(body, HttpServer::chunksBody());
    EXPECT_GT(reads, 1);

    QNetworkReply *chunked = get(u"/chunked?count=30&size=50"_s);
    EXPECT_EQ(chunked->error(), QNetworkReply::NoError);
    EXPECT_EQ(chunked->readAll(), HttpServer::chunksBody(30, 50));
}

TEST_F(HttpServerTest, ClosingWithoutAnAnswerIsAnErrorAndTheServerGoesOn)
{
    QNetworkReply *closed = get(u"/close"_s);
    EXPECT_EQ(closed->error(), QNetworkReply::RemoteHostClosedError);
    // At least one, since Qt's client may repeat a request when the connection closes without an
    // answer.
    EXPECT_GE(server.requestCount(u"/close"_s), 1);

    EXPECT_EQ(get(u"/page"_s)->error(), QNetworkReply::NoError);
    EXPECT_EQ(server.inFlight(), 0);
}

TEST_F(HttpServerTest, RedirectLeadsToThePage)
{
    server.setPage("<p>target</p>");
    QNetworkReply *reply = get(u"/redirect"_s);
    EXPECT_EQ(reply->error(), QNetworkReply::NoError);
    EXPECT_EQ(reply->url(), QUrl(server.url(u"/page"_s)));
    EXPECT_EQ(reply->readAll(), "<p>target</p>");
    // Qt's client now and then sends the redirected request twice on its connection, so only
    // the order is certain: the page is asked for once, after the redirect.
    const QList<HttpRequestRecord> requests = server.requests();
    ASSERT_GE(requests.size(), 2);
    EXPECT_EQ(requests.first().path, u"/redirect"_s);
    EXPECT_EQ(requests.last().path, u"/page"_s);
    EXPECT_EQ(server.requestCount(u"/page"_s), 1);
}

TEST_F(HttpServerTest, MisbehavesAsAsked)
{
    {
        RawClient shortBody(server.port());
        QSignalSpy closed(&shortBody.socket, &QTcpSocket::disconnected);
        // 10 bytes are sent where 20 are announced. The announced length is not reached, so the
        // test takes the server's closing of the connection as the end.
        shortBody.socket.write("GET /big?bytes=10&length=20 HTTP/1.1\r\n\r\n");
        ASSERT_TRUE(closed.wait(waitMs));
        const QList<RawResponse> responses = splitResponses(shortBody.received);
        ASSERT_EQ(responses.size(), 1);
        EXPECT_TRUE(responses[0].head.contains("Content-Length: 20\r\n"));
        EXPECT_EQ(responses[0].body, HttpServer::bigBody(10));
    }
    {
        RawClient endless(server.port());
        endless.socket.write("GET /endless HTTP/1.1\r\n\r\n");
        ASSERT_TRUE(QTest::qWaitFor([&] { return endless.received.size() > 3'000'000; }, waitMs));
        EXPECT_FALSE(endless.received.left(200).contains("Content-Length"));
        endless.socket.abort();
    }
    {
        RawClient headers(server.port());
        QSignalSpy closed(&headers.socket, &QTcpSocket::disconnected);
        headers.socket.write(
            "GET /headers?line=300000&count=3 HTTP/1.1\r\nConnection: close\r\n\r\n");
        ASSERT_TRUE(closed.wait(waitMs));
        const QList<RawResponse> responses = splitResponses(headers.received);
        ASSERT_EQ(responses.size(), 1);
        // The line ends on both sides pin the length: one h more or fewer would not match.
        EXPECT_TRUE(responses[0].head.contains(
            QByteArray("\r\nX-Long: " + QByteArray(300000, 'h') + "\r\n")));
        EXPECT_TRUE(responses[0].head.contains("\r\nX-Header-2: 2\r\n"));
        EXPECT_EQ(responses[0].body, "headers");
    }
    QNetworkReply *gzip = get(u"/encoded?coding=gzip&bytes=5000"_s);
    EXPECT_EQ(gzip->rawHeader("Content-Encoding"), "gzip");
    // Qt unpacks a gzip body by itself when the request sets no Accept-Encoding of its own, so
    // plain bytes are compared although the header still names the coding.
    EXPECT_EQ(gzip->readAll(), HttpServer::bigBody(5000));

    // The path redirects to itself, so redirects are left to the caller: the first 302 is then the
    // final answer.
    QNetworkRequest noRedirects = request(u"/loop"_s);
    noRedirects.setAttribute(
        QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply *loop = finished(manager.get(noRedirects));
    EXPECT_EQ(statusOf(loop), 302);
    EXPECT_EQ(loop->rawHeader("Location"), "/loop");
}

TEST_F(HttpServerTest, ClientsLeavingEarlyAreCountedAsAbortedAndDoNoHarm)
{
    QSignalSpy started(&server, &HttpServer::requestStarted);
    QSignalSpy aborted(&server, &HttpServer::requestAborted);

    QNetworkReply *waiting = manager.get(request(u"/slow?ms=5000"_s));
    // Aborting before the request has reached the server would leave nothing for it to count as
    // aborted.
    ASSERT_TRUE(started.wait(waitMs));
    EXPECT_EQ(server.inFlight(), 1);
    waiting->abort();
    ASSERT_TRUE(QTest::qWaitFor([&] { return aborted.count() == 1; }, waitMs));
    EXPECT_EQ(aborted.at(0).at(0).toString(), u"/slow"_s);

    // 1000 pieces with gaps of 5 ms take about five seconds, so an abort after the first bytes
    // falls inside the body.
    QNetworkReply *reading = manager.get(request(u"/chunks?count=1000&gapMs=5"_s));
    QSignalSpy firstBytes(reading, &QNetworkReply::readyRead);
    ASSERT_TRUE(firstBytes.wait(waitMs));
    reading->abort();
    ASSERT_TRUE(QTest::qWaitFor([&] { return aborted.count() == 2; }, waitMs));
    EXPECT_EQ(server.inFlight(), 0);

    {
        RawClient halfRequest(server.port());
        const qint64 before = server.bytesReceived();
        // Only 3 of the 100 announced bytes are sent: the request stays incomplete and is not
        // counted, as the check on /echo at the end confirms.
        halfRequest.socket.write("POST /echo HTTP/1.1\r\nContent-Length: 100\r\n\r\nabc");
        ASSERT_TRUE(QTest::qWaitFor([&] { return server.bytesReceived() > before; }, waitMs));
        halfRequest.socket.abort();
    }
    {
        RawClient bigReader(server.port());
        QSignalSpy someBytes(&bigReader.socket, &QTcpSocket::readyRead);
        bigReader.socket.write("GET /big?bytes=50000000 HTTP/1.1\r\n\r\n");
        ASSERT_TRUE(someBytes.wait(waitMs));
        bigReader.socket.abort();
    }

    EXPECT_EQ(get(u"/page"_s)->error(), QNetworkReply::NoError);
    EXPECT_EQ(server.inFlight(), 0);
    EXPECT_EQ(server.requestCount(u"/echo"_s), 0);
}

// The certificate the TLS fixtures serve: for localhost, expiring when asked,
// and the same object each time it is asked for.
TEST(TestCertificateTest, IsForLocalhostAndExpiresWhenAsked)
{
    const TestCertificate &shortLived = testCertificate(10);
    ASSERT_FALSE(shortLived.certificate.isNull());
    EXPECT_EQ(shortLived.certificate.subjectInfo(QSslCertificate::CommonName),
        QStringList{u"localhost"_s});
    // daysTo() counts the midnights between two times, so a midnight between making the
    // certificate and this check turns 10 into 9.
    const qint64 days = QDateTime::currentDateTimeUtc().daysTo(shortLived.certificate.expiryDate());
    EXPECT_TRUE(days == 9 || days == 10) << days;
    EXPECT_EQ(shortLived.sha256Hex().size(), 64);
    EXPECT_EQ(&testCertificate(10), &shortLived);
    EXPECT_NE(testCertificate(365).sha256Hex(), shortLived.sha256Hex());

    const TestCertificate &expired = testCertificate(-2);
    ASSERT_FALSE(expired.certificate.isNull());
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Integer division drops the time that has passed since the certificate was made: 172,805 s /
    // 86,400 gives 2.
    EXPECT_EQ(expired.certificate.expiryDate().secsTo(now) / (24 * 60 * 60), 2);
    EXPECT_EQ(expired.certificate.effectiveDate().daysTo(expired.certificate.expiryDate()), 30);
    EXPECT_FALSE(QSslCertificate::verify({expired.certificate}).isEmpty());
}

} // namespace
} // namespace sentrel::test
