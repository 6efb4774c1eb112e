// Which failed checks may be this machine's own outage rather than the site's:
// those that never reached the site, each as the request pool records it.
#include "base/status_ranges.h"
#include "engine/network_watch.h"
#include "engine/request_pool.h"
#include "store/check_result.h"

#include <QNetworkReply>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace sentrel::test {
namespace {

struct NetworkLevelCase
{
    const char *name;
    CheckResult result;
    bool networkLevel;
};

void PrintTo(const NetworkLevelCase &c, std::ostream *os)
{
    *os << c.name;
}

// A request that brought no whole answer, as the request pool records it.
CheckResult failed(int code, const QString &text)
{
    return {u"11:"_s + text, code, text, 0, {}, {}};
}

// A whole answer: its page and status.
CheckResult answered(const QString &page, int status)
{
    return {page, 0, QString(), status, {}, {}};
}

class NetworkLevelTest : public ::testing::TestWithParam<NetworkLevelCase>
{
};

TEST_P(NetworkLevelTest, OnlyAFailureThatNeverReachedTheSiteIsAtTheNetworkLevel)
{
    EXPECT_EQ(failedAtNetworkLevel(GetParam().result), GetParam().networkLevel);
}

INSTANTIATE_TEST_SUITE_P(Failures, NetworkLevelTest,
    ::testing::Values(
        NetworkLevelCase{"TimedOut",
            failed(QNetworkReply::TimeoutError,
                u"Operation timed out after 10000 milliseconds with 0 bytes received"_s),
            true},
        NetworkLevelCase{"NameNotResolved",
            failed(QNetworkReply::HostNotFoundError, u"Could not resolve host: nowhere.invalid"_s),
            true},
        NetworkLevelCase{"TlsHandshakeFailed",
            failed(QNetworkReply::SslHandshakeFailedError,
                u"SSL handshake failed: wrong version number"_s),
            true},
        NetworkLevelCase{"ConnectionRefused",
            failed(QNetworkReply::ConnectionRefusedError, u"Connection refused"_s), true},
        NetworkLevelCase{"ErrorStatusAnswered", answered(u"<h1>Broken</h1>"_s, 500), false},
        NetworkLevelCase{"UnexpectedStatus",
            failed(RequestPool::codeUnexpectedStatus, StatusRanges::unexpectedText(503)), false},
        NetworkLevelCase{"ContentDiffers", answered(u"another page"_s, 200), false}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace sentrel::test
