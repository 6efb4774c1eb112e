/*
 * Runs getHtmlFromSite against the fixture's HTTP server and checks the one text it hands to its
 * callback. A test stores a site, fetches it by id and waits in the event loop for the answer; it
 * then compares the text with the page body or, for a failure, with "code : reason" built from the
 * control behind sInet(). The server's request count shows whether a fetch got that far. Sites and
 * settings go into the store before the fetch that uses them starts.
 */
#include "engine/page_fetch.h"

#include "base/certificate_fingerprint.h"
#include "engine/inet.h"
#include "engine_fixture.h"
#include "support/test_certificate.h"

#include <QRegularExpression>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace sentrel::test {
namespace {

class PageFetchTest : public NetworkTest
{
protected:
    // One call of getHtmlFromSite: how often its callback ran and with what, and
    // whether the control was still executing then.
    struct Call
    {
        // The callback writes here through a reference, so a Call has to outlive the fetch it was
        // passed to.
        int calls = 0;
        QString text;
        // False also when the callback never ran, so it says something only together with calls.
        bool executingAtAnswer = false;
    };

    void start(qint16 idSite, Call &call, PageFetch &on)
    {
        on.getHtmlFromSite(idSite, [&call, &on](const QString &text) {
            ++call.calls;
            call.text = text;
            // Read inside the callback, because the state at that moment is what counts: a caller
            // may start its next fetch from there.
            call.executingAtAnswer = on.sInet().StillExecuting();
        });
    }

    // Fetches a site's page and answers what getHtmlFromSite handed back.
    QString fetchPage(qint16 idSite)
    {
        Call call;
        start(idSite, call, fetch);
        // EXPECT and not ASSERT, since a fatal assertion can't be used in a function that returns
        // a value.
        EXPECT_TRUE(waitUntil([&call] { return call.calls > 0; }));
        // Gives a wrongly repeated callback the chance to run before the calls are counted.
        processPendingEvents();
        EXPECT_EQ(call.calls, 1);
        EXPECT_FALSE(call.executingAtAnswer);
        return call.text;
    }

    // Built anew with the fixture for each test, but shared by the fetches within one test, so
    // those also show that the control can be used again.
    PageFetch fetch{*store, session};
};

struct PageCase
{
    // Becomes part of the test's name through the lambda at the instantiation, so it must be
    // unique there and hold only characters googletest accepts.
    const char *name;
    QString path;
    int status; // for a route set by the case; 0 for a path of the server
    QByteArray body; // the answer the case expects (and serves, with a route)
};

// Found by googletest through the argument's namespace; a failure then prints the name in place of
// the whole struct.
void PrintTo(const PageCase &c, std::ostream *os)
{
    *os << c.name;
}

// WithParamInterface and not TestWithParam, which would bring in a second testing::Test beside the
// one from the fixture.
class PageFetchBodyTest : public PageFetchTest, public ::testing::WithParamInterface<PageCase>
{
};

TEST_P(PageFetchBodyTest, ReturnsTheBodyOfTheAnswer)
{
    const PageCase c = GetParam();
    // Routes are set without the query: "/page?x=1" would be registered as "/page".
    if (c.status != 0)
        server.setRoute(c.path.section(u'?', 0, 0), c.status, c.body);
    const qint16 id = addSite(server.url(c.path));

    EXPECT_TRUE(sameText(fetchPage(id), QString::fromUtf8(c.body)));
}

INSTANTIATE_TEST_SUITE_P(Pages, PageFetchBodyTest,
    ::testing::Values(PageCase{"Page", u"/page"_s, 200, "<html><p>Hello</p></html>\r\n"},
        PageCase{"EmptyBody", u"/empty"_s, 0, ""},
        PageCase{"NotFoundPage", u"/gone"_s, 404, "<h1>Gone</h1>"},
        PageCase{"ServerErrorPage", u"/broken"_s, 500, "<h1>Broken</h1>"},
        PageCase{"LongerThanOnePiece", u"/chunks"_s, 0, HttpServer::chunksBody()},
        PageCase{"SeveralMegabytes", u"/big?bytes=3000000"_s, 0, HttpServer::bigBody(3000000)}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(PageFetchTest, ARedirectIsFollowedToItsTarget)
{
    server.setRoute(u"/target"_s, 200, "<p>moved here</p>");
    const qint16 id = addSite(server.url(u"/redirect?to=/target"_s));

    EXPECT_EQ(fetchPage(id), u"<p>moved here</p>"_s);
}

TEST_F(PageFetchTest, ASecondCallWhileTheFirstWaitsGetsEmptyTextAtOnce)
{
    const qint16 slow = addSite(server.url(u"/slow?ms=300"_s));
    const qint16 other = addSite(server.url(u"/page"_s));
    Call first;
    Call second;

    start(slow, first, fetch);
    // The first request must have reached the server before the second call, or the order of the
    // two would prove nothing.
    ASSERT_TRUE(waitUntil([this] { return server.requestCount() == 1; }));
    start(other, second, fetch);

    // No events are processed between the call and this check, so a count of 1 means the callback
    // ran inside getHtmlFromSite.
    EXPECT_EQ(second.calls, 1);
    EXPECT_EQ(second.text, QString());
    EXPECT_EQ(first.calls, 0);
    ASSERT_TRUE(waitUntil([&first] { return first.calls > 0; }));
    processPendingEvents();
    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(first.text, u"slow 300"_s);
    EXPECT_EQ(fetch.sInetContent(), u"slow 300"_s);
    EXPECT_EQ(second.calls, 1);
    // Still 1 after both calls: the second was answered without sending a request.
    EXPECT_EQ(server.requestCount(), 1);
}

TEST_F(PageFetchTest, ATimeOutAnswersTheCodeAndText)
{
    // The fetch object already exists here, so the new limit counts only if it is read when a
    // fetch starts. The page takes 3000 ms against a limit of 1 second.
    changeSettings(*store, [](Settings &values) { values.timeout = 1; });
    const qint16 id = addSite(server.url(u"/slow?ms=3000"_s));

    const QString text = fetchPage(id);

    EXPECT_EQ(text,
        QString::number(fetch.sInet().ResponseCode())
            + u" : The request timed out after 1 second"_s);
    // The text above is compared with the control's own code and would match even for 0; this
    // demands a positive number.
    EXPECT_TRUE(QRegularExpression(u"^[1-9][0-9]* : "_s).match(text).hasMatch())
        << text.toStdString();
}

struct NoAnswerCase
{
    const char *name;
    QString path; // "" stands for a port where nothing listens
};

void PrintTo(const NoAnswerCase &c, std::ostream *os)
{
    *os << c.name;
}

class PageFetchNoAnswerTest : public PageFetchTest,
                              public ::testing::WithParamInterface<NoAnswerCase>
{
};

TEST_P(PageFetchNoAnswerTest, AnswersTheCodeAndText)
{
    const NoAnswerCase c = GetParam();
    const qint16 id = addSite(c.path.isEmpty() ? refused.url() : server.url(c.path));

    const QString text = fetchPage(id);

    // Checked apart from the text, which is built from the same two values and would also match if
    // they were 0 and empty.
    EXPECT_NE(fetch.sInet().ResponseCode(), 0);
    EXPECT_FALSE(fetch.sInet().ResponseInfo().isEmpty());
    EXPECT_EQ(text,
        QString::number(fetch.sInet().ResponseCode()) + u" : "_s + fetch.sInet().ResponseInfo());
}

// A body cut short or damaged must give the error and not the part that arrived. 1073741824 bytes
// is 64 times 16 MiB, so that case is far over the limit it names.
INSTANTIATE_TEST_SUITE_P(Failures, PageFetchNoAnswerTest,
    ::testing::Values(NoAnswerCase{"ClosedWithoutAnswer", u"/close"_s},
        NoAnswerCase{"Refused", QString()},
        NoAnswerCase{"ShorterThanItsLength", u"/big?bytes=1000&length=5000"_s},
        NoAnswerCase{"CorruptGzip", u"/encoded?coding=gzip&corrupt=1"_s},
        NoAnswerCase{"RedirectToFile", u"/redirect?to=file:///etc/passwd"_s},
        NoAnswerCase{"LargerThan16MB", u"/big?bytes=1073741824"_s}),
    [](const auto &info) { return std::string(info.param.name); });

struct MethodCase
{
    const char *name;
    QString method;
    QString answer; // what /echo answers, with BODY standing for the site's POST body
};

void PrintTo(const MethodCase &c, std::ostream *os)
{
    *os << c.name;
}

class PageFetchMethodTest : public PageFetchTest, public ::testing::WithParamInterface<MethodCase>
{
};

TEST_P(PageFetchMethodTest, SendsTheTrimmedUpperCasedMethod)
{
    const MethodCase c = GetParam();
    const qint16 id = addSite(server.url(u"/echo"_s), c.method);
    // The values hold a non-ASCII letter, a blank, "&" and "=", which form encoding has to escape.
    // The expected body comes from the store, so the check is that it is sent unchanged, not how
    // it is encoded.
    store->addPostVars(id, u"user"_s, u"J\u00fcrgen M"_s);
    store->addPostVars(id, u"note"_s, u"a&b=c"_s);
    const QString body = store->getPostVarsAsString(id);
    // With an empty body, BODY would be replaced by nothing and a request without its variables
    // would pass.
    ASSERT_FALSE(body.isEmpty());

    EXPECT_EQ(fetchPage(id), QString(c.answer).replace(u"BODY"_s, body));
}

// The site has POST variables in each case, yet GET and DELETE are expected to send neither a
// content type nor a body.
INSTANTIATE_TEST_SUITE_P(Methods, PageFetchMethodTest,
    ::testing::Values(MethodCase{"LowerCasePostWithBlanks", u" post "_s,
                          u"POST\napplication/x-www-form-urlencoded\nBODY"_s},
        MethodCase{"Post", u"POST"_s, u"POST\napplication/x-www-form-urlencoded\nBODY"_s},
        MethodCase{"LowerCaseGet", u"get"_s, u"GET\n\n"_s},
        MethodCase{"OtherMethod", u"Delete"_s, u"DELETE\n\n"_s},
        MethodCase{"PutSendsThePostVariables", u"Put"_s,
            u"PUT\napplication/x-www-form-urlencoded\nBODY"_s}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(PageFetchTest, SendsTheSitesCredentials)
{
    const qint16 id = addSite(server.url(u"/auth"_s), u"GET"_s, u"sentrel"_s, u"secret"_s);

    EXPECT_TRUE(fetchPage(id).contains(u"Hello sentrel"_s));
    EXPECT_EQ(server.lastAuthUser(), u"sentrel"_s);
    EXPECT_EQ(server.lastAuthPassword(), u"secret"_s);
}

// Load From Url follows the site's own trust: the trusting site's page comes,
// a site on the same address without the trust still fails with the reason.
TEST_F(PageFetchTest, FetchesWithTheSitesTrustedCertificateOnly)
{
    const TestCertificate &certificate = testCertificate(9);
    HttpServer tlsServer(certificate);
    const qint16 trusting = addSite(tlsServer.url(u"/page"_s));
    store->setTrustedCert(trusting, certificateFingerprint(certificate.certificate));
    const qint16 plain = addSite(tlsServer.url(u"/page"_s));

    // Trusting, plain, trusting, all through one PageFetch: the first site's trust must not carry
    // over to the second, nor the second's failure to the third fetch.
    EXPECT_TRUE(fetchPage(trusting).contains(u"<html"_s, Qt::CaseInsensitive));
    const QString refused = fetchPage(plain);
    EXPECT_TRUE(refused.contains(u" : SSL handshake failed"_s)) << refused.toStdString();
    EXPECT_TRUE(fetchPage(trusting).contains(u"<html"_s, Qt::CaseInsensitive));
    // Three fetches but two requests, as the failed handshake ends before any request is sent.
    EXPECT_EQ(tlsServer.requestCount(), 2);
}

TEST_F(PageFetchTest, ASiteNeverSavedSendsNoCredentials)
{
    const qint16 id = addUnsavedSite(server.url(u"/echo"_s));

    EXPECT_EQ(fetchPage(id), u"GET\n\n"_s);
    EXPECT_TRUE(server.lastRequest().header("Authorization").isEmpty());
}

TEST_F(PageFetchTest, AnAddressTheControlRefusesAnswersItsCodeAndText)
{
    const qint16 ftp = addSite(u"ftp://127.0.0.1/page"_s);
    // An id this test gives to no site, so there is no address to fetch.
    const qint16 missing = 999;

    const QString ftpText = fetchPage(ftp);
    EXPECT_TRUE(ftpText.startsWith(QString::number(Inet::codeUnsupportedScheme) + u" : "_s))
        << ftpText.toStdString();
    const QString missingText = fetchPage(missing);
    EXPECT_TRUE(missingText.startsWith(QString::number(Inet::codeBadAddress) + u" : "_s))
        << missingText.toStdString();
    EXPECT_EQ(server.requestCount(), 0);

    // The control is free again for the next fetch.
    const qint16 page = addSite(server.url(u"/empty"_s));
    EXPECT_EQ(fetchPage(page), QString());
    EXPECT_EQ(server.requestCount(), 1);
}

TEST_F(PageFetchTest, DestroyedWhileFetchingNeverAnswers)
{
    const qint16 id = addSite(server.url(u"/slow?ms=300"_s));
    // On the heap so that the test can destroy it in the middle of a fetch.
    auto doomed = std::make_unique<PageFetch>(*store, session);
    Call call;
    start(id, call, *doomed);
    ASSERT_TRUE(waitUntil([this] { return server.requestCount() == 1; }));

    doomed.reset();

    // Waits until the server is done with the slow request, so that a late answer would have had
    // its chance to arrive before the count is checked.
    ASSERT_TRUE(waitUntil([this] { return server.inFlight() == 0; }));
    processPendingEvents();
    EXPECT_EQ(call.calls, 0);
}

} // namespace
} // namespace sentrel::test
