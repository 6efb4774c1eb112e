// Checks through Setup's proxy: a real forward proxy (plain HTTP and CONNECT,
// with and without a login) and a real SOCKS5 proxy on 127.0.0.1 see the
// checks; hosts of noProxy and sites with useProxy 0 go direct.
#include "ads/ad_source.h"
#include "engine/certificate_probe.h"
#include "engine/inet.h"
#include "engine/proxy_config.h"

#include "base/certificate_fingerprint.h"
#include "engine_fixture.h"
#include "support/proxy_servers.h"
#include "support/test_certificate.h"

using namespace Qt::Literals::StringLiterals;

namespace sentrel::test {
namespace {

class ProxyTest : public EngineTest
{
protected:
    void useProxy(const QString &address, const QString &user = QString(),
        const QString &password = QString(), const QString &noProxy = QString())
    {
        Settings settings = store->settings();
        settings.proxy = address;
        settings.proxyUserName = user;
        settings.proxyPassWord = password;
        settings.noProxy = noProxy;
        store->saveSettings(settings);
    }

    // The test server's address by the name localhost: the proxy looks it up.
    QString byName(const HttpServer &on, const QString &path) const
    {
        return QString(on.url(path)).replace(u"127.0.0.1"_s, u"localhost"_s);
    }

    QString failureOf(qint16 idSite)
    {
        return scalar(u"select errDescription from log where idSite = ? order by rowid desc"
                      " limit 1"_s,
            {idSite})
            .toString();
    }

    bool viaProxy(const HttpRequestRecord &request) const
    {
        return request.header("Via").contains("tinyproxy");
    }
};

TEST_F(ProxyTest, PlainRequestsGoThroughTheProxyButNoProxyHostsAndDirectSitesDoNot)
{
    ForwardProxy proxy;
    ASSERT_TRUE(proxy.isListening());
    useProxy(proxy.address(), QString(), QString(), u"127.0.0.1"_s);
    const qint16 proxied = addSite(byName(server, u"/page?site=proxied"_s));
    const qint16 bypassed = addSite(server.url(u"/page?site=bypassed"_s));
    const qint16 direct = addSite(byName(server, u"/page?site=direct"_s));
    changeSite(*store, direct, [](Site &site) { site.request->useProxy = false; });

    ASSERT_TRUE(passOverAll());
    QHash<QString, bool> proxiedBySite;
    for (const HttpRequestRecord &request : server.requests())
        proxiedBySite.insert(request.query, viaProxy(request));
    EXPECT_EQ(proxiedBySite.value(u"site=proxied"_s), true);
    EXPECT_EQ(proxiedBySite.value(u"site=bypassed"_s, true), false);
    EXPECT_EQ(proxiedBySite.value(u"site=direct"_s, true), false);
    for (const qint16 id : {proxied, bypassed, direct})
        EXPECT_EQ(siteField(id, "status").toBool(), true) << failureOf(id).toStdString();
    EXPECT_TRUE(proxy.log().contains(u"GET http://localhost:%1/page?site=proxied"_s.arg(server.port())));
    EXPECT_FALSE(proxy.log().contains(u"site=bypassed"_s));
}

TEST_F(ProxyTest, HttpsGoesThroughACONNECTTunnel)
{
    const TestCertificate &certificate = testCertificate();
    HttpServer tls(certificate);
    ForwardProxy proxy;
    ASSERT_TRUE(proxy.isListening());
    useProxy(proxy.address());
    const qint16 id = addSite(byName(tls, u"/page"_s));
    store->setTrustedCert(id, certificateFingerprint(certificate.certificate));

    ASSERT_TRUE(passOverAll());
    EXPECT_EQ(siteField(id, "status").toBool(), true) << failureOf(id).toStdString();
    EXPECT_EQ(tls.requestCount(u"/page"_s), 1);
    EXPECT_TRUE(proxy.log().contains(u"CONNECT localhost:%1"_s.arg(tls.port())))
        << proxy.log().toStdString();
}

TEST_F(ProxyTest, AProxyThatWantsALoginTakesTheOneOfSetupOnly)
{
    const TestCertificate &certificate = testCertificate();
    HttpServer tls(certificate);
    ForwardProxy proxy(u"proxyuser"_s, u"pr0xy-pass"_s);
    ASSERT_TRUE(proxy.isListening());
    const qint16 plain = addSite(byName(server, u"/page"_s));
    const qint16 tunnel = addSite(byName(tls, u"/page"_s));
    store->setTrustedCert(tunnel, certificateFingerprint(certificate.certificate));

    useProxy(proxy.address());
    ASSERT_TRUE(passOverAll());
    const QString wanted = u"The proxy wants a valid user name and password (HTTP status 407)"_s;
    EXPECT_EQ(failureOf(plain), wanted);
    EXPECT_EQ(failureOf(tunnel), wanted);
    EXPECT_EQ(scalar(u"select errCode from log where idSite = ? order by rowid desc limit 1"_s,
                  {plain})
                  .toInt(),
        105);
    EXPECT_EQ(server.requestCount() + tls.requestCount(), 0);

    useProxy(proxy.address(), u"proxyuser"_s, u"pr0xy-pass"_s);
    ASSERT_TRUE(passOverAll());
    EXPECT_EQ(siteField(plain, "status").toBool(), true) << failureOf(plain).toStdString();
    EXPECT_EQ(siteField(tunnel, "status").toBool(), true) << failureOf(tunnel).toStdString();
    EXPECT_TRUE(viaProxy(server.lastRequest()));
    EXPECT_FALSE(server.lastRequest().header("Proxy-Authorization").size() > 0);
    const QString stored = scalar(u"select proxyPassWord from control"_s).toString();
    EXPECT_FALSE(stored.contains(u"pr0xy-pass"_s));
}

TEST_F(ProxyTest, Socks5hCarriesTheChecksWithItsLogin)
{
    SocksProxy socks(u"sockuser"_s, u"s0cks"_s);
    ASSERT_TRUE(socks.isListening());
    const qint16 id = addSite(byName(server, u"/page"_s));

    useProxy(socks.address(), u"sockuser"_s, u"wrong"_s);
    ASSERT_TRUE(passOverAll());
    EXPECT_TRUE(failureOf(id).startsWith(u"The SOCKS proxy refused the user name and password"_s))
        << failureOf(id).toStdString();
    EXPECT_EQ(server.requestCount(), 0);

    useProxy(socks.address(), u"sockuser"_s, u"s0cks"_s);
    ASSERT_TRUE(passOverAll());
    EXPECT_EQ(siteField(id, "status").toBool(), true) << failureOf(id).toStdString();
    EXPECT_EQ(server.requestCount(), 1);
}

TEST_F(ProxyTest, AProxyThatCannotBeReachedFailsTheCheckSaying)
{
    useProxy(u"http://"_s + refused.hostAndPort());
    const qint16 id = addSite(server.url(u"/page"_s));

    ASSERT_TRUE(passOverAll());
    EXPECT_TRUE(failureOf(id).startsWith(u"The proxy cannot be reached: "_s))
        << failureOf(id).toStdString();
    EXPECT_EQ(server.requestCount(), 0);
}

// The certificate probe goes through the proxy as the checks do.
TEST_F(ProxyTest, TheCertificateProbeGoesThroughTheProxy)
{
    const TestCertificate &certificate = testCertificate();
    HttpServer tls(certificate);
    ForwardProxy proxy;
    ASSERT_TRUE(proxy.isListening());
    const QString url = byName(tls, u"/"_s);
    CertificateProbe probe;
    probe.setProxy(ProxyConfig::fromValues(proxy.address(), {}, {}, {}).routeFor(QUrl(url)));
    std::optional<CertificateProbe::Result> result;
    QObject::connect(&probe, &CertificateProbe::finished, &probe,
        [&](const CertificateProbe::Result &got) { result = got; });
    ASSERT_TRUE(probe.start(url));
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_EQ(result->certificate, certificate.certificate) << result->failure.toStdString();
    EXPECT_TRUE(proxy.log().contains(u"CONNECT localhost:%1"_s.arg(tls.port())))
        << proxy.log().toStdString();
}

// The ad panel's downloads take the proxy too.
TEST_F(ProxyTest, TheAdPanelsPicturesComeThroughTheProxy)
{
    ForwardProxy proxy;
    ASSERT_TRUE(proxy.isListening());
    useProxy(proxy.address());
    server.setRoute(u"/ad.jpg"_s, 200, "not a picture", "image/jpeg");
    Inet adInet(session);
    AdSource source(adInet, *store);
    bool done = false;
    source.getAdImage(byName(server, u"/ad.jpg"_s), [&](const QImage &) { done = true; });
    ASSERT_TRUE(waitUntil([&] { return done; }));
    ASSERT_EQ(server.requestCount(u"/ad.jpg"_s), 1);
    EXPECT_TRUE(viaProxy(server.lastRequest()));
}

TEST(ProxyConfigTest, ReadsTheSettingAndTheEnvironmentAsCommandLineToolsDo)
{
    const QUrl https(u"https://intranet.example.org/health"_s);
    const QUrl http(u"http://intranet.example.org/"_s);
    const ProxyConfig none = ProxyConfig::fromValues(QString(), QString(), QString(), QString());
    EXPECT_TRUE(none.routeFor(https).isDirect());

    const ProxyConfig fixed = ProxyConfig::fromValues(u"socks5h://10.0.0.1:1080"_s, u"u"_s,
        u"p"_s, u"example.org, .local.test,[::1]"_s);
    EXPECT_TRUE(fixed.routeFor(https).isDirect()); // a domain covers its hosts
    EXPECT_TRUE(fixed.routeFor(QUrl(u"http://[::1]:8080/"_s)).isDirect());
    const ProxyRoute route = fixed.routeFor(QUrl(u"http://status.other.test/"_s));
    EXPECT_EQ(route.address, u"socks5h://10.0.0.1:1080"_s);
    EXPECT_EQ(route.userName, u"u"_s);
    EXPECT_TRUE(fixed.routeFor(QUrl(u"http://a.local.test/"_s)).isDirect());
    EXPECT_FALSE(fixed.routeFor(QUrl(u"http://notexample.org/"_s)).isDirect());

    const QHash<QString, QString> environment{{u"https_proxy"_s, u"proxy.corp:3128"_s},
        {u"HTTP_PROXY"_s, u"http://ignored:1"_s}, {u"ALL_PROXY"_s, u"http://all.corp:8080"_s},
        {u"no_proxy"_s, u"intranet.example.org"_s}};
    const auto read = [&](const char *name) { return environment.value(QString::fromLatin1(name)); };
    const ProxyConfig system
        = ProxyConfig::fromValues(u"system"_s, QString(), QString(), QString(), read);
    EXPECT_TRUE(system.routeFor(https).isDirect());
    EXPECT_EQ(system.routeFor(QUrl(u"https://other.test/"_s)).address, u"http://proxy.corp:3128"_s);
    EXPECT_EQ(system.routeFor(QUrl(u"http://other.test/"_s)).address, u"http://all.corp:8080"_s);
    EXPECT_TRUE(system.routeFor(http).isDirect());
    const ProxyRoute withLogin{u"http://me:s3cret@proxy.corp:3128"_s};
    EXPECT_EQ(withLogin.shownAddress(), u"http://proxy.corp:3128"_s);

    for (const QString &bad : {u"ftp://p:21"_s, u"http://p"_s, u"proxy:3128"_s, u"http://u:p@p:1"_s})
        EXPECT_TRUE(ProxyConfig::settingError(bad)) << bad.toStdString();
    for (const QString &good : {QString(), u"system"_s, u"http://p:3128"_s, u"https://p:443"_s,
             u"socks5h://[::1]:1080"_s})
        EXPECT_FALSE(ProxyConfig::settingError(good)) << good.toStdString();
    EXPECT_TRUE(ProxyConfig::fromValues(u"ftp://p:21"_s, {}, {}, {}).error());
}

} // namespace
} // namespace sentrel::test
