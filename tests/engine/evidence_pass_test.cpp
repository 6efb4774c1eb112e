// What a pass keeps of a failed check's answer: the status line, the response
// headers (never the request's, no credential), the body and the address
// that answered; once a failure, again for a new reason, never twice.
#include "engine/check_engine.h"

#include "engine_fixture.h"

using namespace Qt::Literals::StringLiterals;

namespace sentrel::test {
namespace {

class EvidencePassTest : public EngineTest
{
protected:
    QList<Evidence> evidenceOf(qint16 id) { return store->evidenceList(id); }

    Evidence whole(const Evidence &listed) { return store->evidence(listed.id).value(); }

    QString serverAddress() const { return u"127.0.0.1:%1"_s.arg(server.port()); }

    // The site's one row, kept of a 503 answer of bodySize bytes: a failure
    // with the answer's status line and its length among the headers.
    Evidence the503Of(qint16 id, qsizetype bodySize)
    {
        const QList<Evidence> rows = evidenceOf(id);
        EXPECT_EQ(rows.size(), 1);
        if (rows.isEmpty())
            return {};
        const Evidence evidence = whole(rows[0]);
        EXPECT_EQ(evidence.kind, Evidence::Kind::Failure);
        EXPECT_EQ(evidence.httpStatus, 503);
        EXPECT_EQ(evidence.statusLine, u"HTTP/1.1 503 Service Unavailable"_s);
        const QByteArray length = "Content-Length: " + QByteArray::number(bodySize);
        EXPECT_TRUE(evidence.headers.contains(length)) << evidence.headers.data();
        return evidence;
    }

    // No secret in the kept headers or body, and each of the lines in the headers.
    static void expectHidden(const Evidence &evidence, std::initializer_list<QByteArray> secrets,
        std::initializer_list<const char *> lines)
    {
        for (const QByteArray &secret : secrets) {
            EXPECT_FALSE(evidence.headers.contains(secret))
                << secret.data() << " in " << evidence.headers.data();
            EXPECT_FALSE(evidence.body.contains(secret)) << secret.data();
        }
        for (const char *line : lines)
            EXPECT_TRUE(evidence.headers.contains(line))
                << line << " in " << evidence.headers.data();
    }
};

TEST_F(EvidencePassTest, A503KeepsItsStatusHeadersAndBody)
{
    const QByteArray page = "<h1>Service Unavailable</h1><p>Back at 04:00.</p>";
    server.setRoute(u"/shop"_s, 200, "<p>open</p>");
    const qint16 id = addSite(server.url(u"/shop"_s));
    ASSERT_TRUE(startAndFinishPass());
    EXPECT_TRUE(evidenceOf(id).isEmpty()) << "an up check keeps nothing";

    server.setRoute(u"/shop"_s, 503, page);
    server.setRouteHeaders(
        u"/shop"_s, {{"Retry-After", "120"}, {"X-Served-By", "cache-ams-1"}});
    ASSERT_TRUE(passOverAll());

    const Evidence evidence = the503Of(id, page.size());
    EXPECT_TRUE(evidence.headers.startsWith("Server: sentrel-test\r\n")) << evidence.headers.data();
    EXPECT_TRUE(evidence.headers.contains("\r\nRetry-After: 120\r\nX-Served-By: cache-ams-1\r\n"))
        << evidence.headers.data();
    EXPECT_EQ(evidence.body, page);
    EXPECT_EQ(evidence.bodyBytes, page.size());
    EXPECT_EQ(evidence.reason, u"content differs"_s);
    EXPECT_EQ(evidence.remoteAddress, serverAddress());
    EXPECT_TRUE(evidence.responseMs.has_value());
    EXPECT_EQ(evidence.at, clock.nowUtc());
    // What the request sent is not the answer's.
    EXPECT_FALSE(evidence.headers.contains("Accept-Encoding")) << evidence.headers.data();
    EXPECT_FALSE(evidence.headers.contains("Host:")) << evidence.headers.data();
}

// A status the site does not expect fails the check with its own text, and
// the evidence still keeps the page the server sent: its first 64 kB, with
// its whole size.
TEST_F(EvidencePassTest, AnUnexpectedStatusKeepsTheAnswersBody)
{
    QByteArray page = "<h1>Service Unavailable</h1>";
    while (page.size() < EvidenceTable::maxBodyBytes + 5000)
        page += "<p>maintenance until 04:00, please come back later.</p>\n";
    server.setRoute(u"/shop"_s, 200, "<p>open</p>");
    const qint16 id = addSite(server.url(u"/shop"_s));
    changeSite(*store, id, [](Site &site) { site.request->expectStatus = u"200"_s; });
    ASSERT_TRUE(startAndFinishPass());

    server.setRoute(u"/shop"_s, 503, page);
    ASSERT_TRUE(passOverAll());

    const Evidence evidence = the503Of(id, page.size());
    EXPECT_EQ(evidence.body.size(), EvidenceTable::maxBodyBytes);
    EXPECT_TRUE(evidence.body == page.first(EvidenceTable::maxBodyBytes)) << "the page's start";
    EXPECT_EQ(evidence.bodyBytes, page.size());
    EXPECT_EQ(evidence.reason, u"HTTP status 503 is not expected"_s);
    // The check itself failed as before: its log row holds the failure's text.
    EXPECT_EQ(scalar(u"select content from log where idSite = ? order by rowid desc limit 1"_s,
                  {id})
                  .toString(),
        u"11:HTTP status 503 is not expected"_s);
    EXPECT_EQ(siteField(id, "content_runtime").toString(), u"11:HTTP status 503 is not expected"_s);
}

// A reset connection has no status; a second identical failure keeps nothing
// more; a new reason while down does; the first page back, nothing.
TEST_F(EvidencePassTest, AFailureIsKeptOnceAndANewReasonAgain)
{
    const qint16 id = addSite(server.url(u"/close"_s));
    ASSERT_TRUE(startAndFinishPass());
    ASSERT_TRUE(passOverAll());

    QList<Evidence> rows = evidenceOf(id);
    ASSERT_EQ(rows.size(), 1);
    const Evidence reset = whole(rows[0]);
    EXPECT_EQ(reset.kind, Evidence::Kind::Failure);
    EXPECT_EQ(reset.httpStatus, std::nullopt);
    EXPECT_EQ(reset.statusLine, QString());
    EXPECT_EQ(reset.headers, QByteArray());
    EXPECT_EQ(reset.body, QByteArray());
    EXPECT_EQ(reset.bodyBytes, 0);
    EXPECT_EQ(reset.reason, u"The server closed the connection without answering"_s);
    EXPECT_EQ(reset.remoteAddress, serverAddress());

    changeSite(*store, id, [&](Site &site) { site.url = refused.url(); });
    ASSERT_TRUE(passOverAll());
    ASSERT_TRUE(passOverAll());
    rows = evidenceOf(id);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_NE(rows[0].reason, reset.reason);
    EXPECT_EQ(rows[0].httpStatus, std::nullopt);
    EXPECT_EQ(rows[1].id, reset.id);

    // The page that comes first is the reference: up, nothing kept.
    changeSite(*store, id, [&](Site &site) { site.url = server.url(u"/page"_s); });
    ASSERT_TRUE(passOverAll());
    EXPECT_EQ(evidenceOf(id).size(), 2);
}

// A page of a good status that does not pass is a change of the page.
TEST_F(EvidencePassTest, APageThatChangedAndMadeTheSiteDownIsAChange)
{
    server.setPage("<p>price: 10</p>");
    const qint16 id = addSite(server.url(u"/page"_s));
    ASSERT_TRUE(startAndFinishPass());
    server.setPage("<p>price: 12</p>");
    ASSERT_TRUE(passOverAll());
    ASSERT_TRUE(passOverAll());

    const QList<Evidence> rows = evidenceOf(id);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].kind, Evidence::Kind::Change);
    EXPECT_EQ(rows[0].httpStatus, 200);
    EXPECT_EQ(whole(rows[0]).body, QByteArray("<p>price: 12</p>"));
}

// Neither a cookie nor a token nor the site's own credentials are kept, in
// the headers or in the body, whatever the server sends back.
TEST_F(EvidencePassTest, NoCredentialIsKept)
{
    const QString password = u"pa55-w0rd"_s;
    const QByteArray basic = QByteArray("monitor:pa55-w0rd").toBase64();
    server.setRoute(u"/account"_s, 200, "<p>signed in</p>");
    const qint16 id = addSite(server.url(u"/account"_s), u"GET"_s, u"monitor"_s, password);
    ASSERT_TRUE(startAndFinishPass());

    server.setRoute(
        u"/account"_s, 401, "<p>denied for Basic " + basic + " (password pa55-w0rd)</p>");
    server.setRouteHeaders(u"/account"_s,
        {{"Set-Cookie", "session=c00kie-value; HttpOnly"}, {"Authorization", "Bearer t0ken-value"},
            {"X-Refresh-Token", "r3fresh-value"}, {"X-Echo-Authorization", "Basic " + basic},
            {"WWW-Authenticate", "Basic realm=\"accounts\""}});
    ASSERT_TRUE(passOverAll());

    const QList<Evidence> rows = evidenceOf(id);
    ASSERT_EQ(rows.size(), 1);
    const Evidence evidence = whole(rows[0]);
    EXPECT_EQ(evidence.httpStatus, 401);
    expectHidden(evidence,
        {QByteArray("c00kie-value"), QByteArray("t0ken-value"), QByteArray("r3fresh-value"), basic,
            password.toUtf8()},
        {"Set-Cookie: [hidden]\r\n", "Authorization: [hidden]\r\n", "X-Refresh-Token: [hidden]\r\n",
            "X-Echo-Authorization: [hidden]\r\n", "WWW-Authenticate: Basic realm=\"accounts\"\r\n"});
    EXPECT_EQ(evidence.body, QByteArray("<p>denied for Basic [hidden] (password [hidden])</p>"));
    EXPECT_EQ(server.lastAuthPassword(), password) << "the request itself carried it";
}

// The site's own request headers and its bearer token are not kept either:
// an answer's header of one of their names, and their values wherever the
// server sends them back.
TEST_F(EvidencePassTest, TheSitesOwnHeadersAndTokenAreNotKept)
{
    server.setRoute(u"/api"_s, 200, "<p>ok</p>");
    const qint16 id = addSite(server.url(u"/api"_s), u"GET"_s, QString(), u"t0ken-abc"_s);
    changeSite(*store, id, [](Site &site) {
        site.request->authKind = u"bearer"_s;
        site.request->headers = u"X-Shop-Key: k3y-5566\nX-Tenant: acme-eu-7"_s;
    });
    ASSERT_TRUE(startAndFinishPass());

    server.setRoute(
        u"/api"_s, 403, "<p>key k3y-5566 of acme-eu-7 with Bearer t0ken-abc refused</p>");
    server.setRouteHeaders(u"/api"_s,
        {{"X-Shop-Key", "other-value"}, {"x-tenant", "acme-eu-7"}, {"X-Echo", "k3y-5566"},
            {"X-Request-Id", "42"}});
    ASSERT_TRUE(passOverAll());

    const QList<Evidence> rows = evidenceOf(id);
    ASSERT_EQ(rows.size(), 1);
    const Evidence evidence = whole(rows[0]);
    EXPECT_EQ(evidence.httpStatus, 403);
    expectHidden(evidence,
        {QByteArray("k3y-5566"), QByteArray("acme-eu-7"), QByteArray("t0ken-abc"),
            QByteArray("other-value")},
        {"X-Shop-Key: [hidden]\r\n", "x-tenant: [hidden]\r\n", "X-Echo: [hidden]\r\n",
            "X-Request-Id: 42\r\n"});
    EXPECT_EQ(
        evidence.body, QByteArray("<p>key [hidden] of [hidden] with Bearer [hidden] refused</p>"));

    // The request itself carried them.
    const QList<QPair<QByteArray, QByteArray>> sent = server.lastRequest().headers;
    EXPECT_TRUE(sent.contains(QPair<QByteArray, QByteArray>("X-Shop-Key", "k3y-5566")));
    EXPECT_TRUE(sent.contains(QPair<QByteArray, QByteArray>("Authorization", "Bearer t0ken-abc")));
}

} // namespace
} // namespace sentrel::test
