#include "engine/inet.h"

#include "base/certificate_fingerprint.h"
#include "engine_fixture.h"

#include "support/test_certificate.h"

#include <QPointer>
#include <QUrl>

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
    RefusedPort refused; // refuses connections for the whole case
    const TransferSession session = newTransferSession();
    Inet inet{session};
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
    const QString url = c.url.isEmpty() ? refused.url() : server.url(c.url);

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

struct MeasureCase
{
    const char *name;
    QString path; // "" stands for a port where nothing listens
    std::optional<int> status; // none: no answer, so no status and no time either
    qint64 atLeastMs = 0;
};

void PrintTo(const MeasureCase &c, std::ostream *os)
{
    *os << c.name;
}

class InetMeasureTest : public InetTest, public ::testing::WithParamInterface<MeasureCase>
{
};

TEST_P(InetMeasureTest, TakesTheStatusOfTheFinalAnswerAndTheTimeToItsLastByte)
{
    const MeasureCase c = GetParam();
    run(c.path.isEmpty() ? refused.url() : server.url(c.path));

    EXPECT_EQ(inet.HttpStatus(), c.status);
    EXPECT_EQ(inet.ResponseMs().has_value(), c.status.has_value());
    EXPECT_GE(inet.ResponseMs().value_or(0), c.atLeastMs);
    EXPECT_FALSE(inet.CertificateExpiry().isValid()); // plain http
}

INSTANTIATE_TEST_SUITE_P(Answers, InetMeasureTest,
    ::testing::Values(MeasureCase{"Page", u"/page"_s, 200},
        MeasureCase{"DelayedAnswer", u"/slow?ms=400"_s, 200, 400},
        MeasureCase{"NotFound", u"/404"_s, 404}, MeasureCase{"Redirected", u"/redirect"_s, 200},
        MeasureCase{"ClosedWithoutAnswer", u"/close"_s, std::nullopt},
        MeasureCase{"Refused", QString(), std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(InetTest, ANewRequestForgetsTheMeasuresOfTheLastOne)
{
    run(server.url(u"/page"_s));
    ASSERT_TRUE(inet.HttpStatus());
    states.clear();

    run(server.url(u"/close"_s));

    EXPECT_FALSE(inet.HttpStatus());
    EXPECT_FALSE(inet.ResponseMs());
}

TEST_F(InetTest, TakesTheExpiryOfAnHttpsServersCertificate)
{
    const TestCertificate &certificate = testCertificate(9);
    const TrustedTestCertificate trusted(certificate);
    HttpServer tlsServer(certificate);
    ASSERT_TRUE(tlsServer.isListening());

    // The second request goes over the connection the first one left open.
    for (int request = 1; request <= 2; ++request) {
        states.clear();
        ASSERT_EQ(run(tlsServer.url(u"/page"_s)), Inet::icResponseCompleted)
            << inet.ResponseInfo().toStdString();

        EXPECT_EQ(inet.HttpStatus(), 200);
        EXPECT_EQ(inet.CertificateExpiry(), certificate.certificate.expiryDate().toUTC());
    }
}

TEST_F(InetTest, TakesTheExpiryOfTheHttpsServerAPlainAddressRedirectsTo)
{
    const TestCertificate &certificate = testCertificate(9);
    const TrustedTestCertificate trusted(certificate);
    HttpServer tlsServer(certificate);
    const QString target = QString::fromLatin1(QUrl::toPercentEncoding(tlsServer.url(u"/page"_s)));

    ASSERT_EQ(run(server.url(u"/redirect?to="_s + target)), Inet::icResponseCompleted)
        << inet.ResponseInfo().toStdString();

    EXPECT_EQ(tlsServer.requestCount(), 1);
    EXPECT_EQ(inet.CertificateExpiry(), certificate.certificate.expiryDate().toUTC());
}

TEST_F(InetTest, AnUntrustedCertificateFailsWithItsReasonAndNoMeasures)
{
    HttpServer tlsServer(testCertificate(9));

    ASSERT_EQ(run(tlsServer.url(u"/page"_s)), Inet::icError);

    EXPECT_FALSE(inet.ResponseInfo().isEmpty());
    EXPECT_FALSE(inet.HttpStatus());
    EXPECT_FALSE(inet.ResponseMs());
}

// Runs one request of control to its end on the event loop; answers its final state.
int runOn(Inet &control, const QString &url)
{
    int last = 0;
    const QMetaObject::Connection watch
        = QObject::connect(&control, &Inet::StateChanged, &control, [&last](int state) {
              if (state == Inet::icResponseCompleted || state == Inet::icError)
                  last = state;
          });
    control.setURL(url);
    if (control.Execute(u"GET"_s, {}, {}))
        waitUntil([&last] { return last != 0; });
    QObject::disconnect(watch);
    return last;
}

// A control that trusts the server's certificate by its fingerprint reaches
// the server no authority vouches for. The trust is that control's alone:
// another one in the same session and on the same address is still verified and fails,
// after the trusted request, while one runs and after it again.
TEST_F(InetTest, ATrustedFingerprintPassesForItsControlAlone)
{
    const TestCertificate &certificate = testCertificate(9);
    HttpServer tlsServer(certificate);
    tlsServer.setAnswerDelayMs(200);
    inet.setTrustedCertificate(certificateFingerprint(certificate.certificate));
    Inet other(session);

    ASSERT_EQ(run(tlsServer.url(u"/page"_s)), Inet::icResponseCompleted)
        << inet.ResponseInfo().toStdString();
    EXPECT_EQ(inet.HttpStatus(), 200);
    EXPECT_EQ(inet.CertificateExpiry(), certificate.certificate.expiryDate().toUTC());
    EXPECT_EQ(runOn(other, tlsServer.url(u"/page"_s)), Inet::icError);
    EXPECT_FALSE(other.ResponseInfo().isEmpty());

    states.clear();
    inet.setURL(tlsServer.url(u"/page"_s));
    ASSERT_TRUE(inet.Execute(u"GET"_s, {}, {}));
    EXPECT_EQ(runOn(other, tlsServer.url(u"/page"_s)), Inet::icError);
    waitUntil([this] { return ended(); });
    EXPECT_EQ(states.constLast(), Inet::icResponseCompleted);

    EXPECT_EQ(runOn(other, tlsServer.url(u"/page"_s)), Inet::icError);
    EXPECT_EQ(tlsServer.requestCount(), 2);

    // The same control without the trust is verified again.
    inet.setTrustedCertificate(QString());
    states.clear();
    EXPECT_EQ(run(tlsServer.url(u"/page"_s)), Inet::icError);
    EXPECT_EQ(tlsServer.requestCount(), 2);
}

// Trusting another certificate fails as an untrusted one does, with the
// reason and the fingerprint of the certificate the server showed.
TEST_F(InetTest, AWrongTrustedFingerprintFailsWithTheReason)
{
    const TestCertificate &certificate = testCertificate(9);
    HttpServer tlsServer(certificate);
    inet.setTrustedCertificate(certificateFingerprint(testCertificate(30).certificate));

    ASSERT_EQ(run(tlsServer.url(u"/page"_s)), Inet::icError);

    EXPECT_TRUE(inet.ResponseInfo().contains(u"SSL handshake failed"_s))
        << inet.ResponseInfo().toStdString();
    EXPECT_TRUE(inet.ResponseInfo().contains(certificateFingerprint(certificate.certificate)));
    EXPECT_FALSE(inet.HttpStatus());
    EXPECT_EQ(tlsServer.requestCount(), 0);
}

struct PinnedCase
{
    const char *name;
    int validDays; // of the trusted certificate; 0 or less: expired that many days ago
    QString commonName; // the one name it is made for, besides 127.0.0.1
    QString host; // the request's
};

void PrintTo(const PinnedCase &c, std::ostream *os)
{
    *os << c.name;
}

class InetPinnedTest : public InetTest, public ::testing::WithParamInterface<PinnedCase>
{
};

// A trusted certificate is that very certificate, whatever name and dates it
// holds: it passes under a host name it is not made for and after it expired,
// and its expiry is taken as from any other.
TEST_P(InetPinnedTest, TheTrustedCertificatePassesWhateverItsNameAndDates)
{
    const PinnedCase &c = GetParam();
    const TestCertificate &certificate = testCertificate(c.validDays, c.commonName);
    HttpServer tlsServer(certificate);
    inet.setTrustedCertificate(certificateFingerprint(certificate.certificate));
    const QString url = tlsServer.url(u"/page"_s).replace(u"127.0.0.1"_s, c.host);

    ASSERT_EQ(run(url), Inet::icResponseCompleted) << inet.ResponseInfo().toStdString();

    EXPECT_EQ(inet.HttpStatus(), 200);
    EXPECT_EQ(inet.CertificateExpiry(), certificate.certificate.expiryDate().toUTC());
    EXPECT_EQ(tlsServer.requestCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(Certificates, InetPinnedTest,
    ::testing::Values(PinnedCase{"Expired", -2, u"localhost"_s, u"127.0.0.1"_s},
        PinnedCase{"ForAnotherName", 30, u"other.example"_s, u"localhost"_s},
        PinnedCase{"ExpiredAndForAnotherName", -2, u"other.example"_s, u"localhost"_s}),
    [](const auto &info) { return std::string(info.param.name); });

// A trusting control still takes a certificate the system vouches for, as a
// server that has since been given one shows it.
TEST_F(InetTest, ATrustingControlAcceptsACertificateTheSystemTrusts)
{
    const TestCertificate &certificate = testCertificate(9);
    const TrustedTestCertificate trusted(certificate);
    HttpServer tlsServer(certificate);
    inet.setTrustedCertificate(certificateFingerprint(testCertificate(30).certificate));

    ASSERT_EQ(run(tlsServer.url(u"/page"_s)), Inet::icResponseCompleted)
        << inet.ResponseInfo().toStdString();
    EXPECT_EQ(inet.HttpStatus(), 200);
}

// A trusting control whose server shows another certificate still checks the
// host name: a certificate the system vouches for, made for another name, fails.
TEST_F(InetTest, ATrustingControlStillChecksTheHostName)
{
    const TestCertificate &certificate = testCertificate(9, u"other.example"_s);
    const TrustedTestCertificate trusted(certificate);
    HttpServer tlsServer(certificate);
    inet.setTrustedCertificate(certificateFingerprint(testCertificate(30).certificate));
    const QString byName = tlsServer.url(u"/page"_s).replace(u"127.0.0.1"_s, u"localhost"_s);

    ASSERT_EQ(run(byName), Inet::icError);

    EXPECT_TRUE(inet.ResponseInfo().contains(u"SSL handshake failed"_s))
        << inet.ResponseInfo().toStdString();
    EXPECT_EQ(tlsServer.requestCount(), 0);
    states.clear();
    EXPECT_EQ(run(tlsServer.url(u"/page"_s)), Inet::icResponseCompleted)
        << inet.ResponseInfo().toStdString();
}

TEST_F(InetTest, ARequestLongerThanTheTimeOutEndsInError)
{
    inet.setRequestTimeout(1);

    ASSERT_EQ(run(server.url(u"/slow?ms=3000"_s)), Inet::icError);

    EXPECT_EQ(inet.ResponseInfo(), u"The request timed out after 1 second"_s);
    EXPECT_NE(inet.ResponseCode(), 0);
    EXPECT_EQ(endings(), 1);
}

TEST_F(InetTest, ATimeOutTooLargeForMillisecondsIsCutToADay)
{
    // 2,147,484 s is the first whole number of seconds whose milliseconds pass 2^31.
    inet.setRequestTimeout(2'147'484);

    EXPECT_EQ(inet.RequestTimeout(), Inet::maxTimeoutSeconds);
    ASSERT_EQ(run(server.url(u"/slow?ms=200"_s)), Inet::icResponseCompleted);
    EXPECT_EQ(readBody(), u"slow 200"_s);
}

struct BrokenTransferCase
{
    const char *name;
    QString path;
    QString text; // the whole ResponseInfo, or "" for any non-empty text
    int code; // the ResponseCode, or 0 for any non-zero code
};

void PrintTo(const BrokenTransferCase &c, std::ostream *os)
{
    *os << c.name;
}

class InetBrokenTransferTest : public InetTest,
                               public ::testing::WithParamInterface<BrokenTransferCase>
{
};

TEST_P(InetBrokenTransferTest, AnAnswerThatFailsAfterItsHeadersIsAnError)
{
    const BrokenTransferCase c = GetParam();

    ASSERT_EQ(run(server.url(c.path)), Inet::icError);

    EXPECT_EQ(endings(), 1);
    EXPECT_FALSE(executingAtEnd);
    if (c.code != 0)
        EXPECT_EQ(inet.ResponseCode(), c.code);
    else
        EXPECT_NE(inet.ResponseCode(), 0);
    if (c.text.isEmpty())
        EXPECT_FALSE(inet.ResponseInfo().isEmpty());
    else
        EXPECT_EQ(inet.ResponseInfo(), c.text);
    EXPECT_TRUE(inet.GetChunk(1024).isEmpty());
}

const QString cutShort = u"The connection closed before the whole page arrived"_s;
const QString awayFromHttp = u"The page redirects to an address that is not http or https"_s;
const QString tooLarge = u"The page is larger than 16 MB"_s;
const QString headersTooLarge = u"The answer's headers are larger than 100 KB"_s;

INSTANTIATE_TEST_SUITE_P(Transfers, InetBrokenTransferTest,
    ::testing::Values(
        BrokenTransferCase{"ShorterThanItsLength", u"/big?bytes=100000&length=200000"_s, cutShort,
            QNetworkReply::RemoteHostClosedError},
        BrokenTransferCase{"ResetMidBody", u"/big?bytes=100000&length=200000&end=reset"_s, {}, 0},
        BrokenTransferCase{"ChunkCutShort", u"/chunked?broken=cut"_s, cutShort, 0},
        BrokenTransferCase{"ChunkWithoutLineEnd", u"/chunked?broken=crlf"_s, cutShort, 0},
        BrokenTransferCase{"ChunksWithoutLastChunk", u"/chunked?broken=noend"_s, cutShort, 0},
        BrokenTransferCase{"ChunkSizeNotHexadecimal", u"/chunked?broken=size"_s, cutShort, 0},
        BrokenTransferCase{"CorruptGzip", u"/encoded?coding=gzip&corrupt=1"_s,
            u"The page's gzip data is corrupt"_s, Inet::codeBadBody},
        BrokenTransferCase{"GzipCutShort", u"/encoded?coding=gzip&cut=1"_s,
            u"The page's gzip data ends early"_s, Inet::codeBadBody},
        BrokenTransferCase{
            "CorruptDeflate", u"/encoded?coding=deflate&corrupt=1"_s, {}, Inet::codeBadBody},
        BrokenTransferCase{"RedirectLoop", u"/loop"_s, {}, QNetworkReply::TooManyRedirectsError},
        BrokenTransferCase{"RedirectToFile", u"/redirect?to=file:///etc/passwd"_s, awayFromHttp,
            QNetworkReply::ProtocolUnknownError},
        BrokenTransferCase{"RedirectToFtp", u"/redirect?to=ftp://127.0.0.1/page"_s, awayFromHttp,
            QNetworkReply::ProtocolUnknownError},
        BrokenTransferCase{"RedirectToJavascript", u"/redirect?to=javascript:alert(1)"_s,
            awayFromHttp, QNetworkReply::ProtocolUnknownError},
        BrokenTransferCase{"RedirectToData", u"/redirect?to=data:text/html,hello"_s, awayFromHttp,
            QNetworkReply::ProtocolUnknownError},
        BrokenTransferCase{
            "LargerThan16MB", u"/big?bytes=16777217"_s, tooLarge, Inet::codePageTooLarge},
        BrokenTransferCase{
            "LengthOf1GiB", u"/big?bytes=1073741824"_s, tooLarge, Inet::codePageTooLarge},
        BrokenTransferCase{"EndlessBody", u"/endless"_s, tooLarge, Inet::codePageTooLarge},
        BrokenTransferCase{"GzipBomb", u"/encoded?coding=gzip&zeros=1&bytes=40000000"_s, tooLarge,
            Inet::codePageTooLarge},
        BrokenTransferCase{"DeflateBomb", u"/encoded?coding=deflate&zeros=1&bytes=40000000"_s,
            tooLarge, Inet::codePageTooLarge},
        BrokenTransferCase{"AHeaderLineOf1MB", u"/headers?line=1048576"_s, headersTooLarge,
            QNetworkReply::ProtocolFailure},
        BrokenTransferCase{"AHundredThousandHeaders", u"/headers?count=100000"_s, headersTooLarge,
            QNetworkReply::ProtocolFailure},
        BrokenTransferCase{"HeadersJustOverTheLimit", u"/headers?line=60000&count=4000"_s,
            headersTooLarge, QNetworkReply::ProtocolFailure}),
    [](const auto &info) { return std::string(info.param.name); });

// Headers of 100 KB, less the few lines every answer has, still make a page.
TEST_F(InetTest, HeadersJustUnderTheirLimitComplete)
{
    ASSERT_EQ(run(server.url(u"/headers?line=101000"_s)), Inet::icResponseCompleted)
        << inet.ResponseInfo().toStdString();
    EXPECT_EQ(readBody(), u"headers"_s);
}

TEST_F(InetTest, APageOfExactly16MBCompletes)
{
    const qint64 limit = 16 * 1024 * 1024;

    ASSERT_EQ(run(server.url(u"/big?bytes=%1"_s.arg(limit))), Inet::icResponseCompleted);

    EXPECT_EQ(readBody(1 << 20).size(), limit);
}

struct EncodingCase
{
    const char *name;
    QString coding;
    qint64 bytes = 300000;
};

void PrintTo(const EncodingCase &c, std::ostream *os)
{
    *os << c.name;
}

class InetEncodingTest : public InetTest, public ::testing::WithParamInterface<EncodingCase>
{
};

TEST_P(InetEncodingTest, ACompressedPageArrivesDecoded)
{
    const EncodingCase c = GetParam();
    ASSERT_EQ(run(server.url(u"/encoded?bytes=%1&coding=%2"_s.arg(c.bytes).arg(c.coding))),
        Inet::icResponseCompleted);

    EXPECT_TRUE(sameText(readBody(), QString::fromLatin1(HttpServer::bigBody(c.bytes))));
}

INSTANTIATE_TEST_SUITE_P(Codings, InetEncodingTest,
    ::testing::Values(EncodingCase{"Gzip", u"gzip"_s}, EncodingCase{"Deflate", u"deflate"_s},
        EncodingCase{"RawDeflate", u"raw-deflate"_s}, EncodingCase{"Identity", u"identity"_s},
        // More than is unpacked in one turn of the event loop.
        EncodingCase{"GzipOf5MB", u"gzip"_s, 5'000'000}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(InetTest, ACompressedPageBehindARedirectArrivesDecoded)
{
    const QString target
        = QString::fromLatin1(QUrl::toPercentEncoding(u"/encoded?coding=gzip&bytes=300000"_s));

    ASSERT_EQ(run(server.url(u"/redirect?to="_s + target)), Inet::icResponseCompleted);

    EXPECT_TRUE(sameText(readBody(), QString::fromLatin1(HttpServer::bigBody(300000))));
}

TEST_F(InetTest, OffersOnlyTheEncodingsItDecodes)
{
    ASSERT_EQ(run(server.url(u"/page"_s)), Inet::icResponseCompleted);

    EXPECT_EQ(server.lastRequest().header("Accept-Encoding"), "gzip, deflate");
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

TEST_F(InetTest, ControlsOfOneManagerSendBackTheCookiesOfEarlierAnswers)
{
    ASSERT_EQ(run(server.url(u"/cookie?set=visit%3D7"_s)), Inet::icResponseCompleted);
    states.clear();
    ASSERT_EQ(run(server.url(u"/echo"_s)), Inet::icResponseCompleted);
    EXPECT_EQ(server.lastRequest().header("Cookie"), "visit=7");
    Inet other(session);
    bool ended = false;
    QObject::connect(&other, &Inet::StateChanged, &other, [&ended](int state) {
        ended = ended || state == Inet::icResponseCompleted || state == Inet::icError;
    });
    other.setURL(server.url(u"/echo"_s));

    ASSERT_TRUE(other.Execute(u"GET"_s, QByteArray(), QString()));

    ASSERT_TRUE(waitUntil([&ended] { return ended; }));
    EXPECT_EQ(server.lastRequest().header("Cookie"), "visit=7");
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
    auto doomed = std::make_unique<Inet>(session);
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
