// The metrics server over real sockets on 127.0.0.1: the metrics for GET and
// HEAD /metrics, an error for anything else, and bounds that no client can
// get around (connections, the request's size and time).
#include "metrics/exposition.h"
#include "metrics/metrics_server.h"
#include "support/http_exchange.h"
#include "support/wait.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace sentrel::metrics {
namespace {

using test::waitUntil;
using Answer = test::HttpAnswer;

std::shared_ptr<const MetricsSnapshot> sitesSnapshot(int count)
{
    auto snapshot = std::make_shared<MetricsSnapshot>();
    for (int id = 1; id <= count; ++id) {
        SiteSample site;
        site.labels = "site=\"" + QByteArray::number(id) + "\",url=\"http://site" + QByteArray::number(id)
            + ".example/\"";
        site.condition = SiteCondition::Up;
        site.checked = true;
        site.lastCheckUp = true;
        site.httpStatus = 200;
        snapshot->sites.push_back(site);
    }
    return snapshot;
}

class MetricsServerTest : public ::testing::Test
{
protected:
    MetricsServerTest()
    {
        EXPECT_TRUE(server.listen(parseListenAddress(u"127.0.0.1:0"_s))) << server.errorString().toStdString();
        port = static_cast<quint16>(QUrl(server.url()).port());
    }

    std::unique_ptr<QTcpSocket> connectClient()
    {
        std::unique_ptr<QTcpSocket> socket = test::connectTo(port);
        EXPECT_EQ(socket->state(), QAbstractSocket::ConnectedState);
        return socket;
    }

    Answer exchange(const QByteArray &request) { return test::exchange(port, request); }
    Answer exchange(const QByteArray &request, QTcpSocket *socket)
    {
        return test::exchangeOn(*socket, request);
    }

    int snapshotsTaken = 0;
    std::shared_ptr<const MetricsSnapshot> snapshot = sitesSnapshot(3);
    MetricsServer server{[this] {
        ++snapshotsTaken;
        return snapshot;
    }};
    quint16 port = 0;
};

TEST_F(MetricsServerTest, AnswersTheMetricsInTheFormatTheClientAsksFor)
{
    const Answer text = exchange("GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    EXPECT_EQ(text.status, "HTTP/1.1 200 OK");
    EXPECT_EQ(text.header("Content-Type"), "text/plain; version=0.0.4; charset=utf-8");
    EXPECT_EQ(text.body, exposition(snapshot, ExpositionFormat::Text));
    EXPECT_TRUE(text.closed);

    const Answer open = exchange("GET http://127.0.0.1/metrics?x=1 HTTP/1.0\r\n"
                                 "Accept: application/openmetrics-text;version=1.0.0\r\n\r\n");
    EXPECT_EQ(open.status, "HTTP/1.1 200 OK");
    EXPECT_EQ(open.header("Content-Type"),
        "application/openmetrics-text; version=1.0.0; charset=utf-8");
    EXPECT_EQ(open.body, exposition(snapshot, ExpositionFormat::OpenMetrics));

    const Answer head = exchange("HEAD /metrics HTTP/1.1\n\n");
    EXPECT_EQ(head.status, "HTTP/1.1 200 OK");
    EXPECT_TRUE(head.body.isEmpty());
    EXPECT_EQ(snapshotsTaken, 3);
}

// Garbage, another path, another method, headers past the cap: each gets its
// error, and no snapshot of the metrics is even taken.
TEST_F(MetricsServerTest, AnythingElseGetsItsErrorAndReadsNothing)
{
    const struct
    {
        const char *name;
        QByteArray request;
        QByteArray status;
    } table[] = {
        {"garbage", QByteArray("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03\r\n\r\n", 15),
            "HTTP/1.1 400 Bad Request"},
        {"no version", "GET /metrics\r\n\r\n", "HTTP/1.1 400 Bad Request"},
        {"HTTP/2", "PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n", "HTTP/1.1 400 Bad Request"},
        {"header without a colon", "GET /metrics HTTP/1.1\r\nHost 127.0.0.1\r\n\r\n",
            "HTTP/1.1 400 Bad Request"},
        {"another path", "GET /metrics/x HTTP/1.1\r\n\r\n", "HTTP/1.1 404 Not Found"},
        {"the root", "GET / HTTP/1.1\r\n\r\n", "HTTP/1.1 404 Not Found"},
        {"POST", "POST /metrics HTTP/1.1\r\nContent-Length: 11\r\n\r\nclear=sites",
            "HTTP/1.1 405 Method Not Allowed"},
        {"DELETE", "DELETE /metrics HTTP/1.1\r\n\r\n", "HTTP/1.1 405 Method Not Allowed"},
        {"a huge header",
            "GET /metrics HTTP/1.1\r\nX-Big: " + QByteArray(100 * 1024, 'a') + "\r\n\r\n",
            "HTTP/1.1 431 Request Header Fields Too Large"},
        {"a huge request line", "GET /" + QByteArray(64 * 1024, 'm') + " HTTP/1.1\r\n\r\n",
            "HTTP/1.1 431 Request Header Fields Too Large"},
    };
    for (const auto &row : table) {
        const Answer answer = exchange(row.request);
        EXPECT_EQ(answer.status, row.status) << row.name;
        EXPECT_TRUE(answer.closed) << row.name;
        if (row.status.contains("405")) {
            EXPECT_EQ(answer.header("Allow"), "GET, HEAD") << row.name;
        }
    }
    EXPECT_EQ(snapshotsTaken, 0);
    EXPECT_EQ(exchange("GET /metrics HTTP/1.1\r\n\r\n").status, "HTTP/1.1 200 OK")
        << "and it still serves";
}

// A client that sends its request slowly, or not at all, is answered 408 once
// the time for the request is up; others are served meanwhile.
TEST_F(MetricsServerTest, ASlowClientGetsRequestTimeoutAndOthersAreServedMeanwhile)
{
    const std::unique_ptr<QTcpSocket> slow = connectClient();
    slow->write("GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\n");
    ASSERT_TRUE(waitUntil([this] { return server.connectionCount() == 1; }));
    EXPECT_EQ(exchange("GET /metrics HTTP/1.1\r\n\r\n").status, "HTTP/1.1 200 OK");
    EXPECT_EQ(slow->state(), QAbstractSocket::ConnectedState) << "still waited for";
    const Answer late = exchange("User-Agent: a slow one\r\n", slow.get());
    EXPECT_EQ(late.status, "HTTP/1.1 408 Request Timeout");
    EXPECT_EQ(snapshotsTaken, 1);
}

// Past the bound a connection is closed at once; once one ends, the next is served.
TEST_F(MetricsServerTest, ServesAFewConnectionsAtATime)
{
    std::vector<std::unique_ptr<QTcpSocket>> idle;
    for (int i = 0; i < MetricsServer::maxConnections; ++i)
        idle.push_back(connectClient());
    ASSERT_TRUE(waitUntil([this] { return server.connectionCount() == MetricsServer::maxConnections; }));
    const Answer refused = exchange("GET /metrics HTTP/1.1\r\n\r\n");
    EXPECT_TRUE(refused.closed);
    EXPECT_TRUE(refused.status.isEmpty()) << refused.status.constData();

    idle.front()->abort();
    ASSERT_TRUE(waitUntil([this] { return server.connectionCount() < MetricsServer::maxConnections; }));
    EXPECT_EQ(exchange("GET /metrics HTTP/1.1\r\n\r\n").status, "HTTP/1.1 200 OK");
    EXPECT_EQ(snapshotsTaken, 1);
}

// Thousands of sites: the text goes out whole, a piece at a time.
TEST_F(MetricsServerTest, ALargeAnswerArrivesWhole)
{
    snapshot = sitesSnapshot(5000);
    const Answer answer = exchange("GET /metrics HTTP/1.1\r\n\r\n");
    EXPECT_EQ(answer.status, "HTTP/1.1 200 OK");
    EXPECT_GT(answer.body.size(), 10 * MetricsServer::sendChunkBytes);
    EXPECT_TRUE(answer.body == exposition(snapshot, ExpositionFormat::Text));
}

TEST_F(MetricsServerTest, AnAddressInUseIsRefusedWithTheReason)
{
    QTcpServer taken;
    ASSERT_TRUE(taken.listen(QHostAddress::LocalHost));
    MetricsServer second([] { return std::make_shared<MetricsSnapshot>(); });
    EXPECT_FALSE(second.listen(parseListenAddress(u"127.0.0.1:%1"_s.arg(taken.serverPort()))));
    EXPECT_TRUE(second.errorString().contains(u"127.0.0.1:%1"_s.arg(taken.serverPort())))
        << second.errorString().toStdString();
    EXPECT_FALSE(second.listen(parseListenAddress(u"nowhere"_s)));
    EXPECT_FALSE(second.errorString().isEmpty());
}

} // namespace
} // namespace sentrel::metrics
