// Ignore mode matches its patterns through PCRE2 itself; what it leaves out,
// and where it finds the engine gave up, must be what QRegularExpression's
// global match finds with the same pattern on the same text.
#include "base/page_comparison.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <random>

using namespace Qt::Literals::StringLiterals;

namespace sentrel {
void PrintTo(const TextSpan &span, std::ostream *os); // page_comparison_test.cpp
} // namespace sentrel

namespace sentrel::test {
namespace {

// Patterns and texts made at random from a fixed seed: the same every run.
class RandomCases
{
public:
    // With costly, a nested repeat the texts of many "a" take the engine
    // past its limit on, between random parts.
    QString pattern(bool costly)
    {
        static const char16_t *const modes[]
            = {u"", u"", u"", u"(*CRLF)", u"(*ANYCRLF)", u"(*CR)", u"(?s)", u"(?i)", u"(?-m)"};
        const QString mode = QString::fromUtf16(modes[pick(std::size(modes))]);
        if (!costly)
            return mode + sequence(0);
        static const char16_t *const ends[] = {u"$", u"\\z", u"b", u"\\n!"};
        return mode + (pick(2) ? sequence(2) : QString()) + u"(a+)+"_s
            + QString::fromUtf16(ends[pick(std::size(ends))]) + (pick(2) ? sequence(2) : QString());
    }

    // A short text of mixed characters, line ends and pairs of surrogates,
    // now and then with a lone surrogate; or (costly) with a run of "a" in it
    // that a nested repeat can split in too many ways to try them all.
    QString text(bool costly)
    {
        QString text = shortText();
        if (costly)
            text += u"a"_s.repeated(24 + pick(10)) + u"!"_s + shortText();
        else if (pick(30) == 0)
            text.insert(pick(text.size() + 1), QChar(pick(2) ? 0xd800 : 0xdc00));
        return text;
    }

    int pick(qsizetype below)
    {
        return std::uniform_int_distribution<int>(0, static_cast<int>(below) - 1)(m_random);
    }

private:
    QString shortText()
    {
        static const char16_t *const pieces[]
            = {u"a", u"a", u"b", u"\n", u"\r", u"\r\n", u" ", u"é", u"😀", u"1", u"!"};
        QString text;
        for (int i = pick(30); i > 0; --i)
            text += QString::fromUtf16(pieces[pick(std::size(pieces))]);
        return text;
    }

    QString sequence(int depth)
    {
        QString sequence;
        for (int i = 1 + pick(3); i > 0; --i)
            sequence += atom(depth);
        return sequence;
    }

    QString repeated(const QString &atom)
    {
        static const char16_t *const repeats[]
            = {u"", u"", u"*", u"+", u"?", u"{0,2}", u"*?", u"+?", u"??", u"*+"};
        return atom + QString::fromUtf16(repeats[pick(std::size(repeats))]);
    }

    QString atom(int depth)
    {
        static const char16_t *const characters[] = {u"a", u"b", u"\\n", u"\\r", u" ", u"é", u"😀",
            u".", u"[ab]", u"[^a]", u"\\s", u"\\w", u"\\R", u"\\X", u"\\N"};
        static const char16_t *const places[] = {u"^", u"$", u"\\b", u"\\B", u"\\z", u"\\Z",
            u"(?=a)", u"(?!b)", u"(?<=a)", u"(?<!\\n)", u"\\G"};
        // Characters most, then places, back references, groups, alternatives
        // and a repeated group; deep down only the first few.
        const int kind = pick(depth > 2 ? 8 : 12);
        if (kind < 5)
            return repeated(QString::fromUtf16(characters[pick(std::size(characters))]));
        if (kind < 7)
            return QString::fromUtf16(places[pick(std::size(places))]);
        if (kind == 7)
            return u"\\1"_s;
        if (kind < 10)
            return repeated(u"("_s + sequence(depth + 1) + u")"_s);
        if (kind == 10) {
            return repeated(u"(?:"_s + sequence(depth + 1) + u"|"_s
                + (pick(2) ? sequence(depth + 1) : QString()) + u")"_s);
        }
        return repeated(u"(a|b)+"_s);
    }

    std::mt19937 m_random{20270104};
};

void silence(QtMsgType, const QMessageLogContext &, const QString &) { }

// What QRegularExpression's global match leaves out of text, merged as ignore
// mode merges it; gaveUp tells whether the iteration ended on an engine error.
QList<TextSpan> qtIgnoredSpans(const QString &pattern, const QString &text, bool &gaveUp)
{
    const QRegularExpression expression(pattern, QRegularExpression::MultilineOption);
    QRegularExpressionMatchIterator matches = expression.globalMatch(text);
    QList<TextSpan> spans;
    bool emptyAtTheEnd = false;
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        emptyAtTheEnd = match.capturedLength() == 0 && match.capturedEnd() == text.size();
        if (match.capturedLength() <= 0)
            continue;
        if (!spans.isEmpty() && match.capturedStart() <= spans.last().end())
            spans.last().length = match.capturedEnd() - spans.last().start;
        else
            spans.append({match.capturedStart(), match.capturedLength()});
    }
    // The search the iteration ended on is held as the next match, whose
    // validity tells; Qt warns that the iteration is at its end. After an
    // empty match at the end, the search is past the text, which is no error.
    const QtMessageHandler previous = qInstallMessageHandler(silence);
    const bool ended = matches.peekNext().isValid();
    qInstallMessageHandler(previous);
    gaveUp = !ended && text.isValidUtf16() && !emptyAtTheEnd;
    return spans;
}

TEST(IgnoreEngineAgreementTest, MatchesAsQRegularExpressionOnRandomPatternsAndTexts)
{
    RandomCases cases;
    int compared = 0;
    int gaveUp = 0;
    for (int i = 0; i < 3000; ++i) {
        const bool costly = i % 180 == 0;
        const QString pattern = cases.pattern(costly);
        const QString text = cases.text(costly);
        const PageComparison comparison({CompareMode::Ignore, pattern, false});
        const bool valid
            = QRegularExpression(pattern, QRegularExpression::MultilineOption).isValid();
        // A pattern Qt does not compile is one ignore mode reports.
        ASSERT_EQ(
            comparison.judge(QString(), QString(), 200).reason.startsWith(u"invalid pattern"_s),
            !valid)
            << pattern.toStdString();
        if (!valid)
            continue;
        bool qtGaveUp = false;
        const QList<TextSpan> expected = qtIgnoredSpans(pattern, text, qtGaveUp);
        const std::string where = pattern.toStdString() + " on "
            + QString(text).replace(u'\n', u"\\n"_s).replace(u'\r', u"\\r"_s).toStdString();
        EXPECT_EQ(comparison.ignoredSpans(text), expected) << where;
        EXPECT_EQ(comparison.tooCostlyPattern(text).has_value(), qtGaveUp) << where;
        ++compared;
        gaveUp += qtGaveUp;
    }
    // The cases reach what they are for: many patterns, some the engine gives up on.
    EXPECT_GT(compared, 2000);
    EXPECT_GT(gaveUp, 5);
}

} // namespace
} // namespace sentrel::test
