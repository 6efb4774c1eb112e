/*
 * Runs texts in which a time stamp, a form token or the body changes through PageComparison and
 * checks the verdict and its reason. The helpers at the top build a CompareRule for each mode
 * tested here, and the shared page texts feed the table judgeCases, from which JudgeTest makes one
 * test per row. PatternErrorTest checks in the same table-driven way where an invalid pattern is
 * reported. The last two tests look at the steps behind a verdict: the spans a mode leaves out of
 * a page, and what is left of each line afterwards.
 */
#include "base/page_comparison.h"
#include "support/judge_case.h"
#include "support/store_fixture.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace sentrel {
// GoogleTest finds this by the namespace of its argument, so it must stay in sentrel and outside
// the unnamed namespace, where ignore_engine_agreement_test.cpp can link to it as well. The plus
// sign marks the second number as a length, not an end: {3, 10} prints as [3, +10].
void PrintTo(const TextSpan &span, std::ostream *os)
{
    *os << '[' << span.start << ", +" << span.length << ']';
}
} // namespace sentrel

namespace sentrel::test {
namespace {

CompareRule exact(bool trim = false)
{
    return {CompareMode::Exact, QString(), trim};
}
// The pattern holds one regular expression per line, so a rule with several is built by joining
// them with line ends.
CompareRule ignoring(const QString &pattern, bool trim = false)
{
    return {CompareMode::Ignore, pattern, trim};
}
CompareRule containing(const QString &pattern)
{
    return {CompareMode::Contains, pattern, false};
}
// Neither text matters in this mode, so the pattern stays empty and trim is off.
CompareRule statusOnly()
{
    return {CompareMode::Status, QString(), false};
}

// The four pages are made to differ in one respect at a time: restamped changes only the time,
// closed has the time of restamped but another body, and unstamped lacks the stamp line
// altogether. They stand above judgeCases because objects of one file are initialised from top to
// bottom, and the table copies them.
const QString stamped = u"<h1>Shop</h1>\nGenerated at 10:00:01\n<p>Open</p>\n"_s;
const QString restamped = u"<h1>Shop</h1>\nGenerated at 10:05:59\n<p>Open</p>\n"_s;
const QString closed = u"<h1>Shop</h1>\nGenerated at 10:05:59\n<p>Closed</p>\n"_s;
const QString unstamped = u"<h1>Shop</h1>\n<p>Open</p>\n"_s;
// Matches only if ^ and $ hold at the line breaks inside the text. The dot stops before the line
// end, so the match leaves "\n" behind; unstamped and restamped can still be equal only because a
// line that is ignored whole is dropped together with its line end.
const QString stampPattern = u"^Generated at .*$"_s;

// reform changes the token alone; deform changes the token and also renames the field q to r,
// which must still be noticed.
const QString form = uR"(<form><input name="csrf" value="a81f"><input name="q"></form>)"_s;
const QString reform = uR"(<form><input name="csrf" value="77c0"><input name="q"></form>)"_s;
const QString deform = uR"(<form><input name="csrf" value="77c0"><input name="r"></form>)"_s;
// The class [^"]* ends the match at the closing quote. A greedy .* would run on to the last quote
// of the line, swallow name="q" or name="r" as well, and hide the change in deform.
const QString tokenPattern = uR"(value="[^"]*")"_s;

// A pattern whose matching takes the engine past its limit on a line of many
// "a" that does not end where the pattern wants, and a page with such a line.
const QString costlyPattern = u"^(a+)+$"_s;
// Forty "a" can be divided among the rounds of (a+)+ in 2^39 ways, and the "!" makes $ fail after
// each of them.
const QString costlyLine = u"a"_s.repeated(40) + u"!\n"_s;
// Quotes just the line of the pattern that was too costly: in the case with two patterns the time
// stamp pattern before it is not named.
const QString tooCostly = u"the pattern ^(a+)+$ is too costly for this page"_s;

const QString differs = u"content differs"_s;
// Ignore mode uses this wording even when its pattern is empty and nothing was left out.
const QString differsOutside = u"content differs outside the ignored parts"_s;
const QString equalOutside = u"the page equals the reference text outside the ignored parts"_s;

// Pages that change where the rule allows it and where it does not.
const JudgeCase judgeCases[] = {
    {"ExactEqual", exact(), stamped, stamped, 200, true, u"the page equals the reference text"_s},
    {"ExactTimeStampChanged", exact(), stamped, restamped, 200, false, differs},
    {"ExactWhiteSpaceChanged", exact(), u"<p>Open</p>\n"_s, u"<p>Open</p> \r\n"_s, 200, false,
        differs},
    {"ExactIgnoresTheStatus", exact(), stamped, stamped, 500, true,
        u"the page equals the reference text"_s},
    {"TrimBlanksIndentsLineEndsAndBlankLines", exact(true), u"<p>Open  now</p>\n<b>x</b>\n"_s,
        u"  <p>Open\tnow</p>  \r\n\r\n<b>x</b>"_s, 200, true,
        u"the page equals the reference text apart from white space"_s},
    {"TrimKeepsWords", exact(true), u"<p>Open now</p>"_s, u"<p>Opennow</p>"_s, 200, false, differs},
    {"TrimKeepsLetterCase", exact(true), u"<p>Open</p>"_s, u"<p>open</p>"_s, 200, false, differs},
    {"IgnoreTimeStampLine", ignoring(stampPattern), stamped, restamped, 200, true, equalOutside},
    {"IgnoreTimeStampLineOnlyInThePage", ignoring(stampPattern), unstamped, restamped, 200, true,
        equalOutside},
    {"IgnoreTimeStampButTheBodyChanged", ignoring(stampPattern), stamped, closed, 200, false,
        differsOutside},
    {"IgnoreTokenInAnAttribute", ignoring(tokenPattern), form, reform, 200, true, equalOutside},
    {"IgnoreTokenButAnotherAttributeChanged", ignoring(tokenPattern), form, deform, 200, false,
        differsOutside},
    {"IgnoreSeveralPatternsOnePerLine", ignoring(stampPattern + u"\r\n\r\n"_s + tokenPattern),
        stamped + form, restamped + reform, 200, true, equalOutside},
    {"IgnoreABlockOverSeveralLines", ignoring(u"(?s)<script>.*?</script>"_s),
        u"<p>a</p>\n<script>\nvar t = 1;\n</script>\n<p>b</p>"_s,
        u"<p>a</p>\n<script>\nvar t = 2;\nvar u = 3;\n</script>\n<p>b</p>"_s, 200, true,
        equalOutside},
    {"IgnoreKeepsWhiteSpaceWithoutTrim", ignoring(stampPattern), stamped, restamped + u" "_s, 200,
        false, differsOutside},
    {"IgnoreWithTrim", ignoring(u"^\\s*Generated at .*$"_s, true), stamped,
        u"<h1>Shop</h1>\r\n   Generated at 11:00\r\n<p>Open</p>  "_s, 200, true, equalOutside},
    {"IgnoreWithoutPatternsIsExact", ignoring(QString()), stamped, restamped, 200, false,
        differsOutside},
    // A text that is no valid UTF-16 is matched with the engine's own checks:
    // it finds nothing to leave out there, and nothing goes wrong.
    {"IgnoreOnATextThatIsNoValidUtf16", ignoring(stampPattern), u"\xd800\n"_s + stamped,
        u"\xd800\n"_s + restamped, 200, false, differsOutside},
    {"IgnoreWithAnInvalidStoredPattern", ignoring(u"^Generated (at"_s), stamped, stamped, 200,
        false, u"invalid pattern: line 1, position 15: missing closing parenthesis"_s},
    // The engine gives up on the page: the rule cannot say, and says so.
    {"IgnoreAPatternTooCostlyForThePage", ignoring(u"^Generated at .*$\n"_s + costlyPattern),
        stamped, restamped + costlyLine, 200, false, tooCostly},
    {"IgnoreAPatternTooCostlyForBothTexts", ignoring(costlyPattern), stamped + costlyLine,
        stamped + costlyLine, 200, false, tooCostly},
    // The engine gives up where, after an empty match, it looks for a longer
    // one at the same place: the matches end there just the same.
    {"IgnoreAPatternTooCostlyAfterAnEmptyMatch", ignoring(u"(?:(a+)+$)??"_s), stamped + costlyLine,
        stamped + costlyLine, 200, false,
        u"the pattern (?:(a+)+$)?? is too costly for this page"_s},
    {"IgnoreTheSamePatternWhereItMatches", ignoring(costlyPattern), stamped + u"aaaa\n"_s,
        stamped + u"aaaaaaaa\n"_s, 200, true, equalOutside},
    {"ContainsKeywordOnAChangedPage", containing(u"Open"_s), stamped, restamped, 200, true,
        u"every line of the pattern holds"_s},
    {"ContainsKeywordRemoved", containing(u"Open"_s), stamped, closed, 200, false,
        u"pattern not found: Open"_s},
    {"ContainsEveryLine", containing(u"<h1>Shop</h1>\r\nClosed\n"_s), stamped, closed, 200, true,
        u"every line of the pattern holds"_s},
    {"ContainsTheFirstMissingLineIsNamed", containing(u"Shop\nOpen\nToday"_s), stamped, closed, 200,
        false, u"pattern not found: Open"_s},
    {"ContainsLetterCaseCounts", containing(u"open"_s), stamped, stamped, 200, false,
        u"pattern not found: open"_s},
    {"ContainsAbsentTextThatIsAbsent", containing(u"Shop\n!Error"_s), stamped, restamped, 200, true,
        u"every line of the pattern holds"_s},
    {"ContainsAbsentTextThatAppears", containing(u"Shop\n!Closed"_s), stamped, closed, 200, false,
        u"unwanted text found: Closed"_s},
    {"StatusOkOnAChangedPage", statusOnly(), stamped, closed, 200, true, u"HTTP status 200"_s},
    {"StatusRedirectAnswer", statusOnly(), stamped, stamped, 302, true, u"HTTP status 302"_s},
    {"Status500WithTheSameBody", statusOnly(), stamped, stamped, 500, false, u"HTTP status 500"_s},
    {"Status404", statusOnly(), stamped, stamped, 404, false, u"HTTP status 404"_s},
    {"StatusUnknown", statusOnly(), stamped, stamped, 0, false, u"no HTTP status"_s},
};

class JudgeTest : public ::testing::TestWithParam<JudgeCase>
{
};

// The reason is compared word for word along with the verdict, so a change of wording in judge()
// has to be made in the table too.
TEST_P(JudgeTest, JudgesThePage)
{
    const JudgeCase c = GetParam();
    const Verdict verdict = PageComparison(c.rule).judge(c.reference, c.page, c.httpStatus);
    EXPECT_EQ(verdict.up, c.up);
    EXPECT_EQ(verdict.reason, c.reason);
}

// The name of a row becomes part of the test's name, so it must be unique in the table and made of
// letters and digits only.
INSTANTIATE_TEST_SUITE_P(Modes, JudgeTest, ::testing::ValuesIn(judgeCases),
    [](const auto &info) { return std::string(info.param.name); });

// The loop proves that name and mode convert both ways; Json is checked in request_rules_test.cpp.
// Reading a name ignores letter case and blanks around it, and an empty or unknown name falls back
// to Exact.
TEST(CompareModeTest, NamesReadBackAndAnUnknownNameIsExact)
{
    for (const CompareMode mode :
        {CompareMode::Exact, CompareMode::Ignore, CompareMode::Contains, CompareMode::Status})
        EXPECT_EQ(compareModeFromName(compareModeName(mode)), mode);
    EXPECT_EQ(compareModeName(CompareMode::Ignore), u"ignore"_s);
    EXPECT_EQ(compareModeFromName(u" Contains "_s), CompareMode::Contains);
    EXPECT_EQ(compareModeFromName(QString()), CompareMode::Exact);
    EXPECT_EQ(compareModeFromName(u"fuzzy"_s), CompareMode::Exact);
}

struct PatternCase
{
    const char *name;
    QString pattern;
    int line; // 0: valid
    int position;
    QString reason;
};

void PrintTo(const PatternCase &c, std::ostream *os)
{
    *os << c.name;
}

class PatternErrorTest : public ::testing::TestWithParam<PatternCase>
{
};

TEST_P(PatternErrorTest, NamesTheLineThePositionAndTheReason)
{
    const PatternCase c = GetParam();
    const std::optional<PatternError> error = findPatternError(c.pattern);
    // This has to be an ASSERT: a mismatch must end the test before the error is read below.
    ASSERT_EQ(error.has_value(), c.line != 0);
    if (!error)
        return;
    EXPECT_EQ(error->line, c.line);
    EXPECT_EQ(error->position, c.position);
    EXPECT_EQ(error->reason, c.reason);
}

INSTANTIATE_TEST_SUITE_P(Patterns, PatternErrorTest,
    ::testing::Values(PatternCase{"Valid", u"^Generated at .*$\nvalue=\"[^\"]*\""_s, 0, 0, {}},
        PatternCase{"EmptyIsValid", QString(), 0, 0, {}},
        PatternCase{"UnclosedGroup", u"(abc"_s, 1, 5, u"missing closing parenthesis"_s},
        PatternCase{"CountsLinesBlankOnesToo", u"a\r\n\r\n[z-a]"_s, 3, 4,
            u"range out of order in character class"_s},
        PatternCase{"NothingToRepeat", u"ok\n*x"_s, 2, 1,
            u"quantifier does not follow a repeatable item"_s}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(IgnoredSpansTest, MarkWhatEachModeLeavesOut)
{
    const QString page = u"<p>Open</p>\nGenerated at 10:00\n"_s;
    EXPECT_TRUE(PageComparison(exact()).ignoredSpans(page).isEmpty());
    // The spans come in the order of the page, not of the patterns: "<p>" is the second pattern
    // but the first span. The first line has 11 characters and a line end, so the stamp starts at
    // 12 and is 18 long.
    EXPECT_EQ(PageComparison(ignoring(stampPattern + u"\n<p>"_s)).ignoredSpans(page),
        (QList<TextSpan>{{0, 3}, {12, 18}}));
    // Contains mode works the other way round: the wanted text counts and the rest is left out.
    // "Open" covers 3 to 7, which leaves a span before it and one from 7 to the end; "!Closed" is
    // not on the page and adds nothing.
    EXPECT_EQ(PageComparison(containing(u"Open\n!Closed"_s)).ignoredSpans(page),
        (QList<TextSpan>{{0, 3}, {7, page.size() - 7}}));
    EXPECT_EQ(PageComparison(statusOnly()).ignoredSpans(page), (QList<TextSpan>{{0, page.size()}}));
}

TEST(CountedLinesTest, ShowWhatOfEachLineCounts)
{
    const QString page = u"<a value=\"x1\">\r\nGenerated at 9\n\n  end  "_s;
    const std::vector<CountedLine> lines
        = PageComparison(ignoring(stampPattern + u"\n"_s + tokenPattern)).countedLines(page);
    // The elements are indexed below, so a wrong count has to stop the test here.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].text, u"<a value=\"x1\">"_s);
    EXPECT_EQ(lines[0].lineEnd, u"\r\n"_s);
    // The token pattern takes value="x1", 10 characters after "<a ", and counts is the text with
    // them cut out.
    EXPECT_EQ(lines[0].ignored, (QList<TextSpan>{{3, 10}}));
    EXPECT_EQ(lines[0].counts, u"<a >"_s);
    // The stamp pattern covers the whole line, so nothing of it remains to be compared.
    EXPECT_TRUE(lines[1].dropped);
    EXPECT_FALSE(lines[2].dropped); // an empty line counts without trim
    EXPECT_EQ(lines[3].counts, u"  end  "_s);
    // The page does not finish with a line break, so its last line has an empty line end.
    EXPECT_EQ(lines[3].lineEnd, QString());

    // The same page with trim: the empty line is now dropped and the blanks around "end" go.
    const std::vector<CountedLine> trimmed = PageComparison(exact(true)).countedLines(page);
    EXPECT_TRUE(trimmed[2].dropped);
    EXPECT_EQ(trimmed[3].counts, u"end"_s);
}

} // namespace
} // namespace sentrel::test
