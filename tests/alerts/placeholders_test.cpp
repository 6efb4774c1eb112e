/*
 * Runs one table of templates through fillPlaceholders, which replaces tokens such as ~url~ by
 * alert values. Each row is filled twice with the same values and a fixed time text, once with the
 * program flag false and once with it true, so a row with two different expected texts shows where
 * the modes part. The rows cover unknown, broken and adjacent tokens, and above all values that
 * themselves look like tokens, which must come out as they went in.
 */
#include "alerts/placeholders.h"
#include "alert_test_support.h"

using namespace Qt::Literals::StringLiterals;

namespace sentrel::test {
namespace {

// The expected strings in the table spell this text out again, so a change here has to be made
// there too.
const QString date = u"10/06/2026 09:30:15"_s;

// The values go in by position: swapping two of these strings would still compile and only show up
// as wrong text in the table's results.
AlertValues standardValues()
{
    return {u"http://shop.example/"_s, u"7"_s, u"ops@example.org"_s, u"tester"_s, u"192.0.2.10"_s,
        u"HTTP status 500"_s};
}

struct FillCase
{
    const char *name;
    QString text;
    QString mail;    // as the e-mail template fills it
    QString program; // as the program template fills it
    // Rows that leave this out get the standard values; a row passes its own set when a value has
    // to contain a token.
    AlertValues values = standardValues();
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FillCase. Failures then show the row's name.
void PrintTo(const FillCase &c, std::ostream *os)
{
    *os << c.name;
}

class FillPlaceholdersTest : public ::testing::TestWithParam<FillCase>
{
};

TEST_P(FillPlaceholdersTest, FillsTheTemplate)
{
    const FillCase &c = GetParam();
    const auto now = [] { return date; };
    EXPECT_EQ(fillPlaceholders(c.text, c.values, false, now), c.mail);
    // Only the flag differs from the line above: with it set, ~1~ to ~6~ are filled as well, so
    // ~3~ becomes 7 here and stays ~3~ in a mail.
    EXPECT_EQ(fillPlaceholders(c.text, c.values, true, now), c.program);
}

AlertValues withUrl(const QString &url)
{
    AlertValues values = standardValues();
    values.url = url;
    return values;
}

AlertValues withEmail(const QString &email)
{
    AlertValues values = standardValues();
    values.email = email;
    return values;
}

AlertValues withReason(const QString &reason)
{
    AlertValues values = standardValues();
    values.reason = reason;
    return values;
}

// In "~~email~~" the inner token is filled and the outer tildes remain. In "~idsite~~reason~~3~"
// neighbouring tokens share no tilde: a mail gets 7, the reason and a literal ~3~, a program gets
// a final 7, hence "5007". The names become test names, so they must be unique and hold no spaces.
INSTANTIATE_TEST_SUITE_P(Templates, FillPlaceholdersTest,
    ::testing::Values(FillCase{"SiteLine", u"Site ~url~ (~idsite~) failed at ~date~"_s,
                          u"Site http://shop.example/ (7) failed at 10/06/2026 09:30:15"_s,
                          u"Site http://shop.example/ (7) failed at 10/06/2026 09:30:15"_s},
        FillCase{"AllSixLongForms", u"~date~|~url~|~idsite~|~email~|~localhostname~|~localip~"_s,
            u"10/06/2026 09:30:15|http://shop.example/|7|ops@example.org|tester|192.0.2.10"_s,
            u"10/06/2026 09:30:15|http://shop.example/|7|ops@example.org|tester|192.0.2.10"_s},
        FillCase{"ShortFormsOnlyInPrograms", u"~1~|~2~|~3~|~4~|~5~|~6~"_s,
            u"~1~|~2~|~3~|~4~|~5~|~6~"_s,
            u"10/06/2026 09:30:15|http://shop.example/|7|ops@example.org|tester|192.0.2.10"_s},
        FillCase{"Twice", u"~url~ and again ~url~"_s,
            u"http://shop.example/ and again http://shop.example/"_s,
            u"http://shop.example/ and again http://shop.example/"_s},
        FillCase{"OtherCaseStays", u"~URL~ ~Date~ ~IdSite~ ~EMAIL~"_s,
            u"~URL~ ~Date~ ~IdSite~ ~EMAIL~"_s, u"~URL~ ~Date~ ~IdSite~ ~EMAIL~"_s},
        FillCase{"BrokenTokensStay", u"~url ~idsite ~~email~~"_s,
            u"~url ~idsite ~ops@example.org~"_s, u"~url ~idsite ~ops@example.org~"_s},
        // One pass: what a value brings in is never filled again.
        FillCase{"UrlHoldingALaterPlaceholder", u"~url~ for ~email~"_s,
            u"http://x.example/?to=~email~&ip=~localip~ for ops@example.org"_s,
            u"http://x.example/?to=~email~&ip=~localip~ for ops@example.org"_s,
            withUrl(u"http://x.example/?to=~email~&ip=~localip~"_s)},
        FillCase{"UrlHoldingAnEarlierPlaceholder", u"~url~"_s, u"http://x.example/~date~"_s,
            u"http://x.example/~date~"_s, withUrl(u"http://x.example/~date~"_s)},
        FillCase{"UrlHoldingAShortForm", u"~url~"_s, u"http://x.example/~4~"_s,
            u"http://x.example/~4~"_s, withUrl(u"http://x.example/~4~"_s)},
        FillCase{"ReasonHoldingPlaceholders", u"~reason~ at ~url~"_s,
            u"pattern not found: ~url~ ~1~ at http://shop.example/"_s,
            u"pattern not found: ~url~ ~1~ at http://shop.example/"_s,
            withReason(u"pattern not found: ~url~ ~1~"_s)},
        FillCase{"Reason", u"~url~ is down: ~reason~."_s,
            u"http://shop.example/ is down: HTTP status 500."_s,
            u"http://shop.example/ is down: HTTP status 500."_s},
        FillCase{"TokensSideBySide", u"~idsite~~reason~~3~"_s, u"7HTTP status 500~3~"_s,
            u"7HTTP status 5007"_s},
        FillCase{"EmailHoldingAnEarlierPlaceholder", u"~email~"_s, u"a~url~b@example.org"_s,
            u"a~url~b@example.org"_s, withEmail(u"a~url~b@example.org"_s)},
        FillCase{"NoPlaceholders", u"plain text\r\nsecond line"_s, u"plain text\r\nsecond line"_s,
            u"plain text\r\nsecond line"_s}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace sentrel::test
