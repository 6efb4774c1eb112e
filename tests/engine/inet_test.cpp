#include "engine/inet.h"

#include "engine_fixture.h"

#include <QNetworkAccessManager>
#include <QPointer>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace sentrel::test {
namespace {

class InetTest : public ::testing::Test
{
protected:
    InetTest()
    {
        EXPECT_TRUE(server.isListening());
        QObject::connect(&inet, &Inet::StateChanged, &inet, [this](int state) {
            states.append(state);
            if (state == Inet::icResponseCompleted || state == Inet::icError)
                executingAtEnd = inet.StillExecuting();
        });
    }

    // Runs one request to its end and answers its final state (0 when it never ended).
    int run(const QString &url, const QString &operation = u"GET"_s,
        const QByteArray &body = QByteArray(), const QString &headers = QString())
    {
        inet.setURL(url);
        if (!inet.Execute(operation, body, headers))
            return 0;
        EXPECT_TRUE(inet.StillExecuting());
        waitUntil([this] { return ended(); });
        return ended() ? states.constLast() : 0;
    }

    bool ended() const
    {
        return states.contains(Inet::icResponseCompleted) || states.contains(Inet::icError);
    }

    int endings() const
    {
        return int(states.count(Inet::icResponseCompleted) + states.count(Inet::icError));
    }

    QString readBody(int pieceSize = 1024)
    {
        QString body;
        for (QString piece = inet.GetChunk(pieceSize); !piece.isEmpty();
             piece = inet.GetChunk(pieceSize)) {
            EXPECT_LE(piece.size(), pieceSize);
            body += piece;
        }
        return body;
    }

    HttpServer server;
    QNetworkAccessManager manager;
    Inet inet{&manager};
    QList<int> states;
    bool executingAtEnd = true;
};

TEST_F(InetTest, ACompletedRequestHandsOverItsBodyInPieces)
{
    ASSERT_EQ(run(server.url(u"/chunks"_s)), Inet::icResponseCompleted);

    EXPECT_EQ(endings(), 1);
    EXPECT_FALSE(executingAtEnd);
    EXPECT_FALSE(inet.StillExecuting());
    EXPECT_TRUE(sameText(readBody(), QString::fromLatin1(HttpServer::chunksBody())));
    EXPECT_TRUE(inet.GetChunk(1024).isEmpty());
}

struct StatusCase
{
    int status;
    QByteArray body;
};

void PrintTo(const StatusCase &c, std::ostream *os)
{
    *os << c.status;
}

class InetStatusTest : public InetTest, public ::testing::WithParamInterface<StatusCase>
{
};

TEST_P(InetStatusTest, AnyHttpAnswerCompletesTheRequestWithItsBody)
{
    const StatusCase c = GetParam();
    server.setRoute(u"/answer"_s, c.status, c.body);

    ASSERT_EQ(run(server.url(u"/answer"_s)), Inet::icResponseCompleted);

    EXPECT_FALSE(states.contains(Inet::icError));
    EXPECT_EQ(readBody(), QString::fromUtf8(c.body));
}

INSTANTIATE_TEST_SUITE_P(Statuses, InetStatusTest,
    ::testing::Values(StatusCase{200, "<p>fine</p>"}, StatusCase{201, "created"},
        StatusCase{404, "<h1>Not here</h1>"}, StatusCase{500, "<h1>Broken</h1>"},
        StatusCase{503, ""}),
    [](const auto &info) { return std::to_string(info.param.status); });

TEST_F(InetTest, AMissingPasswordAnswerIsAPageToo)
{
    ASSERT_EQ(run(server.url(u"/auth"_s)), Inet::icResponseCompleted);
    EXPECT_TRUE(readBody().contains(u"needs a user name and password"_s));
}

struct NoAnswerCase
{
    const char *name;
    QString url; // "" stands for a port where nothing listens
};

void PrintTo(const NoAnswerCase &c, std::ostream *os)
{
    *os << c.name;
}

class InetNoAnswerTest : public InetTest, public ::testing::WithParamInterface<NoAnswerCase>
{
};

TEST_P(InetNoAnswerTest, EndsInErrorWithCodeAndText)
{
    const NoAnswerCase c = GetParam();
    const QString url = c.url.isEmpty() ? refusedUrl() : server.url(c.url);

    ASSERT_EQ(run(url), Inet::icError);

    EXPECT_EQ(endings(), 1);
    EXPECT_FALSE(executingAtEnd);
    EXPECT_NE(inet.ResponseCode(), 0);
    EXPECT_FALSE(inet.ResponseInfo().isEmpty());
    EXPECT_TRUE(inet.GetChunk(1024).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Failures, InetNoAnswerTest,
    ::testing::Values(
        NoAnswerCase{"ClosedWithoutAnswer", u"/close"_s}, NoAnswerCase{"Refused", QString()}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(InetTest, ARequestLongerThanTheTimeOutEndsInError)
{
    inet.setRequestTimeout(1);

    ASSERT_EQ(run(server.url(u"/slow?ms=3000"_s)), Inet::icError);

    EXPECT_EQ(inet.ResponseInfo(), u"The request timed out after 1 seconds"_s);
    EXPECT_NE(inet.ResponseCode(), 0);
    EXPECT_EQ(endings(), 1);
}

TEST_F(InetTest, FollowsARedirect)
{
    server.setPage("<p>the target</p>");

    ASSERT_EQ(run(server.url(u"/redirect"_s)), Inet::icResponseCompleted);

    EXPECT_EQ(readBody(), u"<p>the target</p>"_s);
    const QList<HttpRequestRecord> requests = server.requests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0].path, u"/redirect"_s);
    EXPECT_EQ(requests[1].path, u"/page"_s);
}

TEST_F(InetTest, SendsTheUserNameAndPasswordAsBasicAuthentication)
{
    inet.setUserName(u"sentrel"_s);
    inet.setPassword(u"secret"_s);

    ASSERT_EQ(run(server.url(u"/auth"_s)), Inet::icResponseCompleted);

    EXPECT_TRUE(readBody().contains(u"Hello sentrel"_s));
    EXPECT_EQ(server.lastRequest().header("Authorization"), "Basic c2VudHJlbDpzZWNyZXQ=");
}

TEST_F(InetTest, SendsNoCredentialsWithoutAUserName)
{
    inet.setPassword(u"secret"_s);

    ASSERT_EQ(run(server.url(u"/echo"_s)), Inet::icResponseCompleted);

    EXPECT_TRUE(server.lastRequest().header("Authorization").isEmpty());
}

TEST_F(InetTest, SendsTheOperationBodyAndHeaderText)
{
    ASSERT_EQ(run(server.url(u"/echo"_s), u"PROPFIND"_s, "a=1&b=2",
                  u"Content-Type: application/x-www-form-urlencoded"_s),
        Inet::icResponseCompleted);

    EXPECT_EQ(readBody(), u"PROPFIND\napplication/x-www-form-urlencoded\na=1&b=2"_s);
    EXPECT_EQ(server.lastRequest().method, "PROPFIND");
}

struct RefusedCase
{
    const char *name;
    QString url; // a path starting with "/" is on the test server
    QString operation;
    int code;
};

void PrintTo(const RefusedCase &c, std::ostream *os)
{
    *os << c.name;
}

class InetRefusedTest : public InetTest, public ::testing::WithParamInterface<RefusedCase>
{
};

TEST_P(InetRefusedTest, RefusesToStartAndReportsNothing)
{
    const RefusedCase c = GetParam();
    inet.setURL(c.url.startsWith(u'/') ? server.url(c.url) : c.url);

    EXPECT_FALSE(inet.Execute(c.operation, QByteArray(), QString()));

    EXPECT_FALSE(inet.StillExecuting());
    EXPECT_EQ(inet.ResponseCode(), c.code);
    EXPECT_FALSE(inet.ResponseInfo().isEmpty());
    processPendingEvents();
    EXPECT_TRUE(states.isEmpty());
    EXPECT_EQ(server.requestCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Requests, InetRefusedTest,
    ::testing::Values(RefusedCase{"EmptyAddress", QString(), u"GET"_s, Inet::codeBadAddress},
        RefusedCase{"NoAddressAtAll", u"not an address"_s, u"GET"_s, Inet::codeBadAddress},
        RefusedCase{"SchemeWithoutHost", u"http://"_s, u"GET"_s, Inet::codeBadAddress},
        RefusedCase{"BadPort", u"http://127.0.0.1:99999/page"_s, u"GET"_s, Inet::codeBadAddress},
        RefusedCase{"FtpScheme", u"ftp://127.0.0.1/page"_s, u"GET"_s, Inet::codeUnsupportedScheme},
        RefusedCase{
            "MailtoScheme", u"mailto://127.0.0.1/x"_s, u"GET"_s, Inet::codeUnsupportedScheme},
        RefusedCase{"MethodWithBlank", u"/page"_s, u"GE T"_s, Inet::codeBadAddress},
        RefusedCase{"EmptyMethod", u"/page"_s, QString(), Inet::codeBadAddress},
        RefusedCase{
            "MethodWithLineBreak", u"/page"_s, u"GET\r\nX-Injected: 1"_s, Inet::codeBadAddress}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(InetTest, ACancelledRequestReportsNothingMore)
{
    inet.setURL(server.url(u"/slow?ms=300"_s));
    ASSERT_TRUE(inet.Execute(u"GET"_s, QByteArray(), QString()));
    ASSERT_TRUE(waitUntil([this] { return server.requestCount() == 1; }));
    const QList<int> before = states;

    inet.Cancel();

    EXPECT_FALSE(inet.StillExecuting());
    ASSERT_TRUE(waitUntil([this] { return server.inFlight() == 0; }));
    processPendingEvents();
    EXPECT_EQ(states, before);
    EXPECT_FALSE(ended());
}

TEST_F(InetTest, DestroyingTheControlAbortsItsRequest)
{
    auto doomed = std::make_unique<Inet>(&manager);
    int reports = 0;
    QObject::connect(doomed.get(), &Inet::StateChanged, &inet, [&reports] { ++reports; });
    doomed->setURL(server.url(u"/slow?ms=300"_s));
    ASSERT_TRUE(doomed->Execute(u"GET"_s, QByteArray(), QString()));
    ASSERT_TRUE(waitUntil([this] { return server.requestCount() == 1; }));
    const int before = reports;

    doomed.reset();

    ASSERT_TRUE(waitUntil([this] { return server.inFlight() == 0; }));
    processPendingEvents();
    EXPECT_EQ(reports, before);
}

TEST_F(InetTest, OpenUrlHandsOverTheBodyBytes)
{
    server.setPage("caf\xc3\xa9", "text/plain");
    QByteArray got;
    bool ok = false;
    int calls = 0;

    ASSERT_TRUE(inet.OpenURL(server.url(u"/page"_s), [&](const QByteArray &body, bool success) {
        got = body;
        ok = success;
        ++calls;
    }));

    ASSERT_TRUE(waitUntil([&calls] { return calls > 0; }));
    EXPECT_TRUE(ok);
    EXPECT_EQ(got, "caf\xc3\xa9");
    processPendingEvents();
    EXPECT_EQ(calls, 1);
}

} // namespace
} // namespace sentrel::test
