// How the content dialog shows the last fetched page beside the reference text
// for each compare mode: which lines count, and what is greyed as not compared.
#include "support/store_fixture.h"
#include "ui/site_editor/content_difference.h"
#include "ui/site_editor/difference_frame.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace sentrel::test {
namespace {

using Mark = DifferenceLine::Mark;

// A line as "mark text", its greyed parts in [brackets].
QString marked(const DifferenceLine &line)
{
    QString text = markText(line.mark);
    // Marks how far the line has been copied. The spans must come in ascending order without
    // overlap, or the length of the piece between them would be wrong.
    qsizetype at = 0;
    // For "no Error here" with spans over the first 3 and last 5 characters, the loop adds "[no
    // ]", then "Error" and "[ here]".
    for (const TextSpan &span : line.ignored) {
        text += line.text.mid(at, span.start - at) + u'[' + line.text.mid(span.start, span.length)
            + u']';
        at = span.end();
    }
    // Adds what follows the last span, or the whole line when nothing in it is ignored.
    return text + line.text.mid(at);
}

// The expected lines are written in the bracket form of marked(), so one string checks mark, text
// and greyed parts together.
struct LinesCase
{
    const char *name;
    CompareRule rule;
    QString reference;
    QString fetched;
    QStringList shown;
};

void PrintTo(const LinesCase &c, std::ostream *os)
{
    *os << c.name;
}

class DifferenceLinesTest : public ::testing::TestWithParam<LinesCase>
{
};

TEST_P(DifferenceLinesTest, MarkWhatCountsAndGreyWhatDoesNot)
{
    const LinesCase &c = GetParam();
    QStringList shown;
    for (const DifferenceLine &line :
        differenceLines(PageComparison(c.rule), c.reference, c.fetched))
        shown.append(marked(line));
    EXPECT_EQ(shown, c.shown);
}

// Anchored at both ends, so the pattern covers the whole stamp line and not just a part of it.
const QString stampPattern = u"^Generated at .*$"_s;

// A "~" line counts as equal only because of the rule, and the page's version is shown. In
// IgnoreTokenAndARealChange the values are greyed, but Open against Closed still splits the line
// into "-" and "+". Contains and Status show the page alone, which is why their reference "unused"
// appears nowhere. "!Error" leaves the found word Error ungreyed as well.
INSTANTIATE_TEST_SUITE_P(Modes, DifferenceLinesTest,
    ::testing::Values(LinesCase{"Exact", {}, u"a\nb\nc"_s, u"a\r\nx\r\nc"_s,
                          {u"  a"_s, u"- b"_s, u"+ x"_s, u"  c"_s}},
        LinesCase{"IgnoreStampLine", {CompareMode::Ignore, stampPattern, false},
            u"<p>Open</p>\nGenerated at 10:00"_s, u"<p>Open</p>\nGenerated at 10:05"_s,
            {u"  <p>Open</p>"_s, u"~ [Generated at 10:05]"_s}},
        LinesCase{"IgnoreTokenAndARealChange", {CompareMode::Ignore, uR"(value="[^"]*")"_s, false},
            uR"(<input value="a1"> <b>Open</b>)"_s + u"\n<p>x</p>"_s,
            uR"(<input value="b2"> <b>Closed</b>)"_s + u"\n<p>x</p>"_s,
            {uR"(- <input [value="a1"]> <b>Open</b>)"_s,
                uR"(+ <input [value="b2"]> <b>Closed</b>)"_s, u"  <p>x</p>"_s}},
        LinesCase{"IgnoreLineOnlyInThePage", {CompareMode::Ignore, stampPattern, false},
            u"one\ntwo"_s, u"one\nGenerated at 9\ntwo"_s,
            {u"  one"_s, u"~ [Generated at 9]"_s, u"  two"_s}},
        LinesCase{"TrimWhiteSpace", {CompareMode::Exact, QString(), true}, u"a  b\nc"_s,
            u" a b\n\nc"_s, {u"~  a b"_s, u"~ "_s, u"  c"_s}},
        LinesCase{"ContainsGreysAllButTheTexts", {CompareMode::Contains, u"Open\n!Error"_s, false},
            u"unused"_s, u"<b>Open</b>\r\nno Error here"_s,
            {u"  [<b>]Open[</b>]"_s, u"  [no ]Error[ here]"_s}},
        LinesCase{"StatusGreysTheWholePage", {CompareMode::Status, QString(), false}, u"unused"_s,
            u"one\ntwo"_s, {u"  [one]"_s, u"  [two]"_s}}),
    [](const auto &info) { return std::string(info.param.name); });

// The colour each character of the view is drawn in, as "g" for grey and "." else.
QString greyness(const QTextDocument &document)
{
    QString result;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // The break goes between blocks, not after the last, so the result lines up with the text
        // of the view.
        if (!result.isEmpty())
            result += u'\n';
        // A fragment is a run of characters in one format, so its colour is read once and repeated
        // for its length.
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const bool grey = fragment.fragment().charFormat().foreground().color()
                == DifferenceFrame::notComparedColour();
            result += QString(fragment.fragment().length(), grey ? u'g' : u'.');
        }
    }
    return result;
}

TEST(DifferenceFrameTest, SaysWhyAndGreysWhatIsIgnored)
{
    DifferenceFrame frame;
    const PageComparison comparison({CompareMode::Ignore, uR"(value="[^"]*")"_s, false});
    const QString reference = uR"(<i value="1">)"_s + u"\nok"_s;
    const QString fetched = uR"(<i value="22">)"_s + u"\nok"_s;
    // The verdict is worked out by the caller and passed in; the frame receives it along with the
    // texts it belongs to.
    frame.showDifference(comparison, reference, fetched, comparison.judge(reference, fetched, 200));

    EXPECT_EQ(frame.findChild<QLabel *>(u"lblVerdict"_s)->text(),
        u"Up: the page equals the reference text outside the ignored parts"_s);
    EXPECT_EQ(frame.tDifference()->toPlainText(), uR"(~ <i value="22">)"_s + u"\n  ok"_s);
    // The mark "~ " is grey as well, giving "gg". Then come three characters of "<i ", ten grey
    // ones for value="22", and the closing bracket. The line "  ok" has four characters, none of
    // them grey.
    EXPECT_EQ(greyness(*frame.tDifference()->document()), u"gg...gggggggggg.\n...."_s);
}

TEST(DifferenceFrameTest, SaysWhyAContainsCheckIsDown)
{
    DifferenceFrame frame;
    const PageComparison comparison({CompareMode::Contains, u"Welcome"_s, false});
    frame.showDifference(
        comparison, u"Welcome"_s, u"Goodbye"_s, comparison.judge(u"Welcome"_s, u"Goodbye"_s, 200));
    EXPECT_EQ(
        frame.findChild<QLabel *>(u"lblVerdict"_s)->text(), u"Down: pattern not found: Welcome"_s);
    EXPECT_EQ(frame.tDifference()->toPlainText(), u"  Goodbye"_s);
    // As the pattern is not found, no part of the page counts and all seven letters of "Goodbye"
    // are grey. The two blanks of the mark are not, unlike the "~" mark above.
    EXPECT_EQ(greyness(*frame.tDifference()->document()), u"..ggggggg"_s);
}

} // namespace
} // namespace sentrel::test
