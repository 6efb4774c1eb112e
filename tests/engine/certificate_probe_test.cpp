#include "engine/certificate_probe.h"

#include "engine_fixture.h"
#include "support/test_certificate.h"

#include <QTcpServer>

#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace sentrel::test {
namespace {

class CertificateProbeTest : public ::testing::Test
{
protected:
    std::optional<CertificateProbe::Result> probe(const QString &url, int timeoutSeconds = 20)
    {
        CertificateProbe probe;
        std::optional<CertificateProbe::Result> result;
        int reports = 0;
        QObject::connect(
            &probe, &CertificateProbe::finished, &probe, [&](const CertificateProbe::Result &got) {
                result = got;
                ++reports;
            });
        if (!probe.start(url, timeoutSeconds))
            return std::nullopt;
        EXPECT_TRUE(probe.isRunning());
        EXPECT_FALSE(probe.start(url)); // one at a time
        EXPECT_TRUE(waitUntil([&] { return reports > 0; }));
        processPendingEvents();
        EXPECT_EQ(reports, 1);
        EXPECT_FALSE(probe.isRunning());
        return result;
    }

    const TestCertificate &certificate = testCertificate(9);
};

TEST_F(CertificateProbeTest, BringsTheCertificateAndWhyTheSystemDoesNotTrustIt)
{
    HttpServer tlsServer(certificate);

    const auto result = probe(tlsServer.url(u"/page"_s));

    ASSERT_TRUE(result);
    EXPECT_EQ(result->certificate, certificate.certificate);
    EXPECT_FALSE(result->errors.isEmpty());
    EXPECT_TRUE(result->failure.isEmpty());
    EXPECT_EQ(tlsServer.requestCount(), 0);
}

TEST_F(CertificateProbeTest, ACertificateTheSystemTrustsComesWithoutErrors)
{
    const TrustedTestCertificate trusted(certificate);
    HttpServer tlsServer(certificate);

    const auto result = probe(tlsServer.url(u"/page"_s));

    ASSERT_TRUE(result);
    EXPECT_EQ(result->certificate, certificate.certificate);
    EXPECT_TRUE(result->errors.isEmpty());
}

// A server that takes the connection and never answers the handshake.
TEST_F(CertificateProbeTest, ASilentServerEndsWithTheTimeOut)
{
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));

    const auto result = probe(u"https://127.0.0.1:%1/"_s.arg(silent.serverPort()), 1);

    ASSERT_TRUE(result);
    EXPECT_TRUE(result->certificate.isNull());
    EXPECT_EQ(result->failure, u"The request timed out after 1 second"_s);
}

TEST_F(CertificateProbeTest, OnlyAnHttpsAddressIsAsked)
{
    for (const QString &url : {u"http://127.0.0.1/"_s, u"https://"_s, u"ftp://example.org/"_s})
        EXPECT_FALSE(probe(url)) << url.toStdString();
    EXPECT_EQ(CertificateProbe::serverOf(u" https://Intranet:8443/x"_s), u"intranet:8443"_s);
    EXPECT_EQ(CertificateProbe::serverOf(u"https://example.org/"_s), u"example.org:443"_s);
    EXPECT_EQ(CertificateProbe::serverOf(u"https://[::1]:8443/"_s), u"[::1]:8443"_s);
}

} // namespace
} // namespace sentrel::test
