// A site's request as the site needs it, through a real check pass and Load
// From Url against the test server: extra headers, a bearer token, every
// method with or without its body, its own time-out, redirects not followed,
// the statuses it expects, JSON rules, an IPv6 address.
#include "engine/page_fetch.h"
#include "report/status_report.h"

#include "engine_fixture.h"

#include <QFile>

using namespace Qt::Literals::StringLiterals;

namespace sentrel::test {
namespace {

class SiteRequestTest : public EngineTest
{
protected:
    template <typename Change> qint16 addSiteWith(const QString &url, Change &&change)
    {
        const qint16 id = addSite(url);
        changeSite(*store, id, change);
        return id;
    }

    // The last log row of the site: up, code, description, content.
    QVariantList lastLog(qint16 idSite)
    {
        const QList<QVariantList> all = rowsOf(store->connection(),
            u"select status, errCode, errDescription, content from log where idSite = ?"
            " order by rowid desc limit 1"_s,
            {idSite});
        return all.isEmpty() ? QVariantList() : all.first();
    }

    QString fetchPage(qint16 idSite)
    {
        PageFetch fetch(*store, session);
        QString answer;
        bool done = false;
        fetch.getHtmlFromSite(idSite, [&](const QString &text) {
            answer = text;
            done = true;
        });
        EXPECT_TRUE(waitUntil([&] { return done; }));
        return answer;
    }

    // Every text the log, the site rows and the day's report hold.
    QString everythingStored()
    {
        QString all;
        for (const QVariantList &row : rowsOf(store->connection(),
                 u"select url, errDescription, content from log union all"
                 " select url, sPassWord || headers, content_runtime from sites"
                 " left join sitePages using (idSite)"_s))
            for (const QVariant &value : row)
                all += value.toString() + u'\n';
        QFile report(StatusReport(*store).createReport());
        EXPECT_TRUE(report.open(QIODevice::ReadOnly));
        return all + QString::fromUtf8(report.readAll());
    }
};

TEST_F(SiteRequestTest, HeadersAndTheBearerTokenArriveAndAreStoredNowhere)
{
    const QString token = u"tok-7f3a-secret"_s;
    const qint16 id = addSiteWith(server.url(u"/500"_s), [&](Site &site) {
        site.request->headers = u"X-Api-Key: key-42\nAccept: application/json"_s;
        site.request->authKind = u"bearer"_s;
        site.userName = u"ignored"_s;
        site.password = token;
    });

    ASSERT_TRUE(passOverAll());
    const HttpRequestRecord request = server.lastRequest();
    EXPECT_EQ(request.header("X-Api-Key"), "key-42");
    EXPECT_EQ(request.header("Accept"), "application/json");
    EXPECT_EQ(request.header("Authorization"), "Bearer " + token.toUtf8());
    changeSite(*store, id, [](Site &site) { site.request->expectStatus = u"200"_s; });
    ASSERT_TRUE(passOverAll());
    EXPECT_EQ(lastLog(id).value(2).toString(), u"HTTP status 500 is not expected"_s);

    // Load From Url sends the same.
    server.resetCounters();
    fetchPage(id);
    EXPECT_EQ(server.lastRequest().header("Authorization"), "Bearer " + token.toUtf8());
    EXPECT_EQ(server.lastRequest().header("X-Api-Key"), "key-42");
    // The headers may carry a key too: at rest they are protected as passwords are.
    const QString stored = everythingStored();
    EXPECT_FALSE(stored.contains(token));
    EXPECT_FALSE(stored.contains(u"key-42"_s));
    EXPECT_EQ(store->site(id)->password, token);
    EXPECT_EQ(store->site(id)->request->headers, u"X-Api-Key: key-42\nAccept: application/json"_s);
}

struct MethodCase
{
    const char *name;
    QString method;
    bool sendsBody;
};

void PrintTo(const MethodCase &c, std::ostream *os)
{
    *os << c.name;
}

class MethodTest : public SiteRequestTest, public ::testing::WithParamInterface<MethodCase>
{
};

TEST_P(MethodTest, ReachesTheServerWithItsBodyOrNone)
{
    const MethodCase &c = GetParam();
    const qint16 id = addSite(server.url(u"/echo"_s), c.method);
    store->addPostVars(id, u"a"_s, u"1 2"_s);

    ASSERT_TRUE(passOverAll());
    const HttpRequestRecord request = server.lastRequest();
    EXPECT_EQ(request.method, c.method.toUpper().toLatin1());
    EXPECT_EQ(request.body, c.sendsBody ? store->getPostVarsAsString(id).toLatin1() : QByteArray());
    EXPECT_EQ(request.header("Content-Type").isEmpty(), !c.sendsBody);
    EXPECT_EQ(lastLog(id).value(0).toBool(), true);
}

INSTANTIATE_TEST_SUITE_P(Methods, MethodTest,
    ::testing::Values(MethodCase{"Get", u"get"_s, false}, MethodCase{"Post", u"post"_s, true},
        MethodCase{"Head", u"head"_s, false}, MethodCase{"Put", u"put"_s, true},
        MethodCase{"Patch", u"patch"_s, true}, MethodCase{"Delete", u"delete"_s, false},
        MethodCase{"Options", u"options"_s, false}),
    [](const auto &info) { return std::string(info.param.name); });

struct TimeoutCase
{
    const char *name;
    int setupSeconds;
    int siteSeconds;
    int answerMs;
    QString failure; // empty: up
};

void PrintTo(const TimeoutCase &c, std::ostream *os)
{
    *os << c.name;
}

class TimeoutTest : public SiteRequestTest, public ::testing::WithParamInterface<TimeoutCase>
{
};

TEST_P(TimeoutTest, TheSitesOwnTimeOutWins)
{
    const TimeoutCase &c = GetParam();
    store->setControl(u"timeout"_s, c.setupSeconds);
    const qint16 id = addSiteWith(server.url(u"/slow?ms=%1"_s.arg(c.answerMs)),
        [&](Site &site) { site.request->timeoutSeconds = c.siteSeconds; });

    ASSERT_TRUE(passOverAll());
    EXPECT_EQ(lastLog(id).value(2).toString(), c.failure);
}

INSTANTIATE_TEST_SUITE_P(Timeouts, TimeoutTest,
    ::testing::Values(TimeoutCase{"ShorterThanSetups", 60, 1, 4000,
                          u"The request timed out after 1 second"_s},
        TimeoutCase{"LongerThanSetups", 1, 10, 2500, QString()},
        TimeoutCase{"SetupsWhenNone", 1, 0, 2500, u"The request timed out after 1 second"_s}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(SiteRequestTest, WithoutFollowingRedirectsTheFirstAnswerIsThePage)
{
    const qint16 follows = addSite(server.url(u"/redirect"_s));
    const qint16 stops
        = addSiteWith(server.url(u"/redirect"_s), [](Site &site) { site.request->followRedirects = false; });

    ASSERT_TRUE(passOverAll());
    EXPECT_EQ(siteField(follows, "httpStatus").toInt(), 200);
    EXPECT_TRUE(siteField(follows, "content_runtime").toString().contains(u"Sentrel test page"_s));
    EXPECT_EQ(siteField(stops, "httpStatus").toInt(), 302);
    EXPECT_FALSE(siteField(stops, "content_runtime").toString().contains(u"Sentrel test page"_s));
    EXPECT_EQ(server.requestCount(u"/page"_s), 1);
}

struct StatusCase
{
    const char *name;
    QString path;
    QString expected;
    QString failure; // empty: up
};

void PrintTo(const StatusCase &c, std::ostream *os)
{
    *os << c.name;
}

class ExpectStatusTest : public SiteRequestTest, public ::testing::WithParamInterface<StatusCase>
{
};

TEST_P(ExpectStatusTest, AnotherStatusFailsTheCheck)
{
    const StatusCase &c = GetParam();
    const qint16 id
        = addSiteWith(server.url(c.path), [&](Site &site) { site.request->expectStatus = c.expected; });

    ASSERT_TRUE(passOverAll());
    const QVariantList log = lastLog(id);
    EXPECT_EQ(log.value(0).toBool(), c.failure.isEmpty());
    EXPECT_EQ(log.value(2).toString(), c.failure);
    if (!c.failure.isEmpty()) {
        EXPECT_EQ(log.value(1).toInt(), 499);
        EXPECT_EQ(log.value(3).toString(), u"11:"_s + c.failure);
    }
}

INSTANTIATE_TEST_SUITE_P(Statuses, ExpectStatusTest,
    ::testing::Values(StatusCase{"InRange", u"/page"_s, u"200-299,301"_s, QString()},
        StatusCase{"OutOfRange", u"/500"_s, u"200-299,301"_s, u"HTTP status 500 is not expected"_s},
        StatusCase{"ExpectedError", u"/404"_s, u"404"_s, QString()},
        StatusCase{"NoneExpectedTakesAny", u"/500"_s, QString(), QString()},
        StatusCase{"Unreadable", u"/page"_s, u"2xx"_s,
            u"The expected statuses cannot be read: \"2xx\" is not a status code or a range"
            " such as 200-299"_s}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(SiteRequestTest, JsonRulesJudgeValidInvalidAndNonJsonPages)
{
    server.setRoute(u"/health"_s, 200, R"({"status":"degraded","queue":{"length":12}})",
        "application/json");
    server.setRoute(u"/broken"_s, 200, R"({"status":)", "application/json");
    const auto jsonSite = [&](const QString &path, const QString &rules) {
        return addSiteWith(server.url(path), [&](Site &site) {
            site.compare = {CompareMode::Json, rules, false};
        });
    };
    const qint16 holds = jsonSite(u"/health"_s, u"/queue/length < 100\n/status exists"_s);
    const qint16 differs = jsonSite(u"/health"_s, u"/status == \"ok\""_s);
    const qint16 invalid = jsonSite(u"/broken"_s, u"/status exists"_s);
    const qint16 html = jsonSite(u"/page"_s, u"/status exists"_s);

    ASSERT_TRUE(passOverAll());
    ASSERT_TRUE(passOverAll()); // the first page became the reference; the rules judge either
    EXPECT_EQ(siteField(holds, "status").toBool(), true);
    for (const qint16 down : {differs, invalid, html})
        EXPECT_EQ(siteField(down, "status").toBool(), false) << down;
    EXPECT_TRUE(status.contains(u"Testing: "_s + server.url(u"/health"_s)));
}

TEST_F(SiteRequestTest, RefusedHeadersFailTheCheckWithTheLine)
{
    const qint16 id = addSiteWith(
        server.url(u"/page"_s), [](Site &site) { site.request->headers = u"X-A: 1\nHost: other"_s; });

    ASSERT_TRUE(passOverAll());
    EXPECT_EQ(lastLog(id).value(2).toString(),
        u"The request headers cannot be sent: line 2: Host is set by the request itself"_s);
    EXPECT_EQ(server.requestCount(), 0);
}

TEST_F(SiteRequestTest, AnIpv6LiteralAddressIsCheckedAndLoaded)
{
    HttpServer ipv6(HttpServer::Ipv6::Loopback);
    ASSERT_TRUE(ipv6.isListening());
    const QString url = ipv6.url(u"/page"_s);
    ASSERT_TRUE(url.startsWith(u"http://[::1]:"_s));
    const qint16 id = addSite(url);

    ASSERT_TRUE(passOverAll());
    EXPECT_EQ(siteField(id, "status").toBool(), true);
    EXPECT_EQ(siteField(id, "httpStatus").toInt(), 200);
    EXPECT_TRUE(fetchPage(id).contains(u"Sentrel test page"_s));
    EXPECT_EQ(ipv6.requestCount(), 2);
}

} // namespace
} // namespace sentrel::test

namespace sentrel::test {
namespace {

// A database from before these columns and settings opens with the defaults,
// and its sites are checked with the very request they always had: no extra
// header, basic credentials, redirects followed, no proxy.
class OlderDatabaseTest : public NetworkTest
{
};

TEST_F(OlderDatabaseTest, OpensWithTheDefaultsAndChecksExactlyAsBefore)
{
    const qint16 id = addSite(server.url(u"/redirect"_s), u"post"_s, u"user"_s, u"pw"_s);
    store->addPostVars(id, u"a"_s, u"1"_s);
    for (const char *column : {"headers", "authKind", "clientCert", "clientCertPassWord",
             "timeoutSeconds", "followRedirects", "expectStatus", "useProxy"})
        store->connection().execute(u"ALTER TABLE sites DROP COLUMN "_s + QLatin1String(column));
    for (const char *column : {"proxy", "proxyUserName", "proxyPassWord", "noProxy"})
        store->connection().execute(u"ALTER TABLE control DROP COLUMN "_s + QLatin1String(column));
    store->connection().execute(u"PRAGMA user_version = 6"_s);
    reopen();

    const Site site = store->site(id).value_or(Site{});
    EXPECT_EQ(site.request->headers, QString());
    EXPECT_FALSE(site.bearer());
    EXPECT_EQ(site.request->clientCert, QString());
    EXPECT_EQ(site.request->timeoutSeconds, 0);
    EXPECT_TRUE(site.request->followRedirects);
    EXPECT_EQ(site.request->expectStatus, QString());
    EXPECT_TRUE(site.request->useProxy);
    const Settings settings = store->settings();
    EXPECT_EQ(settings.proxy, QString());
    EXPECT_EQ(settings.noProxy, QString());

    CheckEngine engine(*store, session);
    int finished = 0;
    QObject::connect(&engine, &CheckEngine::passFinished, &engine, [&] { ++finished; });
    engine.startChecking();
    engine.tmrCheckSites().stop();
    ASSERT_TRUE(waitUntil([&] { return finished == 1; }));
    engine.stopChecking();

    const QList<HttpRequestRecord> requests = server.requests();
    ASSERT_EQ(requests.size(), 2); // the POST and the redirect's GET
    const HttpRequestRecord &post = requests.first();
    EXPECT_EQ(post.method, "POST");
    EXPECT_EQ(post.body, "a=1");
    QStringList names;
    for (const auto &[name, value] : post.headers)
        names.append(QString::fromLatin1(name));
    EXPECT_EQ(names,
        (QStringList{u"Host"_s, u"User-Agent"_s, u"Accept"_s, u"Content-Type"_s,
            u"Accept-Encoding"_s, u"Authorization"_s, u"Content-Length"_s}));
    EXPECT_EQ(post.header("Authorization"), "Basic " + QByteArray("user:pw").toBase64());
    EXPECT_EQ(requests.last().path, u"/page"_s);
    EXPECT_EQ(scalar(u"select status from sites where idSite = ?"_s, {id}).toBool(), true);
}

} // namespace
} // namespace sentrel::test
