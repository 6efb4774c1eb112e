// The rules of a site's request read from what the user typed: its extra
// headers, the statuses it expects and the JSON rules of compare mode json.
#include "base/json_rules.h"
#include "base/page_comparison.h"
#include "base/request_headers.h"
#include "base/status_ranges.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace sentrel {
namespace {

// A row fills either lines or error, except for the empty text, which gives neither.
struct HeaderCase
{
    const char *name;
    QString text;
    QList<QByteArray> lines; // sent, when accepted
    QString error; // the message, when refused
};

void PrintTo(const HeaderCase &c, std::ostream *os)
{
    *os << c.name;
}

class HeaderTest : public ::testing::TestWithParam<HeaderCase>
{
};

// One bad line refuses the whole text: in NoColon and Host the first line is valid, yet no line at
// all is returned.
TEST_P(HeaderTest, AcceptsTokensAndRefusesWhatTheTransferWrites)
{
    const HeaderCase &c = GetParam();
    const RequestHeaders headers = RequestHeaders::parse(c.text);
    EXPECT_EQ(headers.lines, c.lines);
    // An accepted text has no error, which is compared as an empty message.
    EXPECT_EQ(headers.error ? headers.error->message() : QString(), c.error);
}

// Blank lines are skipped, and "\r\n" is accepted as a line end, but a lone "\r" within a value is
// refused since it could start another header. Reserved names are recognised in any letter case,
// and the message spells them the usual way: "host" is reported as Host.
INSTANTIATE_TEST_SUITE_P(Headers, HeaderTest,
    ::testing::Values(HeaderCase{"Empty", QString(), {}, {}},
        HeaderCase{"TwoLinesTrimmed", u"X-Api-Key:  k1 \r\n\nAccept: application/json"_s,
            {"X-Api-Key: k1", "Accept: application/json"}, {}},
        HeaderCase{"NoColon", u"X-A: 1\nnonsense"_s, {}, u"line 2: \"nonsense\" is not \"Name: value\""_s},
        HeaderCase{"NameWithBlank", u"X A: 1"_s, {},
            u"line 1: \"X A\" is not a header name (letters, digits and !#$%&'*+-.^_`|~)"_s},
        HeaderCase{"Host", u"X-A: 1\nhost: example.org"_s, {},
            u"line 2: Host is set by the request itself"_s},
        HeaderCase{"ContentLength", u"Content-Length: 3"_s, {},
            u"line 1: Content-Length is set by the request itself"_s},
        HeaderCase{"TransferEncoding", u"Transfer-Encoding: chunked"_s, {},
            u"line 1: Transfer-Encoding is set by the request itself"_s},
        HeaderCase{"Connection", u"Connection: close"_s, {},
            u"line 1: Connection is set by the request itself"_s},
        HeaderCase{"CarriageReturnInValue", u"X-A: 1\rX-B: 2"_s, {},
            u"line 1: the value of X-A holds a line break"_s}),
    [](const auto &info) { return std::string(info.param.name); });

// Separates three kinds of input: a valid list, an empty text that sets no limits, and a text that
// is refused.
TEST(StatusRangesTest, ReadsCodesAndRanges)
{
    const StatusRanges ranges = StatusRanges::parse(u" 200-299, 301 "_s);
    EXPECT_FALSE(ranges.error());
    // Both ends of a range belong to it, so 200 and 299 are expected and 199 and 300 are not.
    for (const int status : {200, 250, 299, 301})
        EXPECT_TRUE(ranges.expects(status)) << status;
    for (const int status : {199, 300, 302, 503})
        EXPECT_FALSE(ranges.expects(status)) << status;
    EXPECT_TRUE(StatusRanges::parse(QString()).isEmpty());
    // Without any ranges every status passes this check, even 503.
    EXPECT_TRUE(StatusRanges::parse(QString()).expects(503));
    // A letter in a code, a range that runs backwards, a code of four digits and a range without
    // its end.
    for (const QString &bad : {u"20x"_s, u"299-200"_s, u"2000"_s, u"200-"_s}) {
        const StatusRanges refused = StatusRanges::parse(bad);
        EXPECT_TRUE(refused.error()) << bad.toStdString();
        // A refused text expects nothing, unlike an empty one, so a typing mistake cannot make a
        // site look up.
        EXPECT_FALSE(refused.expects(200)) << bad.toStdString();
    }
    EXPECT_EQ(StatusRanges::unexpectedText(503), u"HTTP status 503 is not expected"_s);
}

// The rules are one per line, and up and reason are what judge() has to answer for the page.
struct JsonCase
{
    const char *name;
    QString rules;
    QString page;
    bool up;
    QString reason;
};

void PrintTo(const JsonCase &c, std::ostream *os)
{
    *os << c.name;
}

class JsonRuleTest : public ::testing::TestWithParam<JsonCase>
{
};

// The key "a/b" holds a slash, which a JSON pointer writes as ~1, so /a~1b reaches it. Array items
// count from 0: /tags/1 is "b".
const QString health
    = uR"({"status":"degraded","db":{"healthy":true},"queue":{"length":150},"tags":["a","b"],"a/b":1})"_s;

TEST_P(JsonRuleTest, JudgesThePageByItsRules)
{
    const JsonCase &c = GetParam();
    // This mode reads its rules from the pattern of the CompareRule. They concern the page alone,
    // so the reference text passed to judge() is empty.
    const PageComparison comparison(CompareRule{CompareMode::Json, c.rules, false});
    const Verdict verdict = comparison.judge(QString(), c.page, 200);
    EXPECT_EQ(verdict.up, c.up);
    EXPECT_EQ(verdict.reason, c.reason);
}

// The rules are joined by "and": in AnotherText the first one holds and the second decides.
// Numbers compare by value, so 1 equals 1.0. A pointer into a page that is just a text finds
// nothing and is reported as missing, not as bad JSON.
INSTANTIATE_TEST_SUITE_P(Json, JsonRuleTest,
    ::testing::Values(JsonCase{"EveryRuleHolds",
                          u"/db/healthy == true\n/queue/length > 100\n/tags/1 == \"b\"\n"
                          "/status != \"ok\"\n/a~1b == 1.0\n/queue exists"_s,
                          health, true, u"every JSON rule holds"_s},
        JsonCase{"AnotherText", u"/db/healthy == true\n/status == \"ok\""_s, health, false,
            u"json: /status is \"degraded\", not \"ok\""_s},
        JsonCase{"Missing", u"/version exists"_s, health, false, u"json: /version is missing"_s},
        JsonCase{"NotBelow", u"/queue/length < 100"_s, health, false,
            u"json: /queue/length is 150, not below 100"_s},
        JsonCase{"NotANumber", u"/status > 1"_s, health, false,
            u"json: /status is \"degraded\", not a number"_s},
        JsonCase{"Refused", u"/status != \"degraded\""_s, health, false,
            u"json: /status is \"degraded\", which it must not be"_s},
        JsonCase{"NoRulesValidJson", QString(), u"[1, 2]"_s, true, u"every JSON rule holds"_s},
        JsonCase{"ScalarPage", u"/x exists"_s, u"\"ok\""_s, false, u"json: /x is missing"_s},
        JsonCase{"NotJson", u"/status exists"_s, u"<html>ok</html>"_s, false,
            u"json: the page is not valid JSON (illegal number at offset 0)"_s},
        JsonCase{"CutShort", u"/status exists"_s, u"{\"status\": "_s, false,
            u"json: the page is not valid JSON (object is missing after a comma at offset 12)"_s},
        JsonCase{"InvalidRule", u"/status ~ \"ok\""_s, health, false,
            u"json: invalid rule: line 1, position 9: expected ==, !=, <, > or exists"_s}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(JsonRuleErrorTest, NamesTheLineAndPositionOfARuleThatIsNone)
{
    // The blank line between two valid rules is no error.
    EXPECT_FALSE(findJsonRuleError(u"/a == 1\n\n/b exists"_s));
    const auto error = [](const QString &rules) {
        const std::optional<PatternError> found = findJsonRuleError(rules);
        return found ? found->message() : QString();
    };
    EXPECT_EQ(error(u"/a == 1\nstatus == 1"_s),
        u"line 2, position 1: a rule starts with a JSON pointer such as /status"_s);
    // Positions count from 1. The rule has 5 characters, so a value missing at its end is reported
    // at 6, one past the last.
    EXPECT_EQ(error(u"/a =="_s), u"line 1, position 6: a value is missing"_s);
    EXPECT_EQ(error(u"/a == ok"_s),
        u"line 1, position 7: the value is not a JSON literal (\"text\", 12, true, false, null)"_s);
    // Position 6 is the opening quote: the value is valid JSON but has no place in an order of
    // numbers.
    EXPECT_EQ(error(u"/a < \"x\""_s), u"line 1, position 6: < and > compare numbers"_s);
    EXPECT_EQ(error(u"/a exists 1"_s), u"line 1, position 11: exists takes no value"_s);
    // The mode's name is read in any letter case and written in small letters.
    EXPECT_EQ(compareModeFromName(u"JSON"_s), CompareMode::Json);
    EXPECT_EQ(compareModeName(CompareMode::Json), u"json"_s);
}

} // namespace
} // namespace sentrel
