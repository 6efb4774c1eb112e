#pragma once

#include "base/compare_rule.h"
#include "base/counted_text.h"
#include "base/json_rules.h"

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringView>

#include <memory>
#include <optional>
#include <vector>

namespace sentrel {

// One ignore pattern line compiled for matching (see page_comparison.cpp).
struct IgnoreExpression;

// Whether a page is up, and in a few words why.
struct Verdict
{
    bool up = false;
    QString reason;
};

// One line of a text as an exact or ignore compare sees it.
struct CountedLine
{
    QStringView text; // the line as it stands, without its line end
    QStringView lineEnd; // "\n", "\r\n" or empty for the last line
    QList<TextSpan> ignored; // the parts of text the mode leaves out, from the line's start
    QString counts; // what of the line takes part in the compare
    bool dropped = false; // the whole line is left out
};

// The reason of a verdict whose ignore pattern takes the regular expression
// engine past its limit on a text: "the pattern ... is too costly for this page".
QString tooCostlyReason(const QString &pattern);

// Whether text is valid UTF-16, as QStringView::isValidUtf16() answers,
// looking first for any surrogate (0xd800 to 0xdfff) in a loop the compiler
// vectorizes: a page without one, as nearly every page is, is valid.
bool isValidUtf16(QStringView text);

// A site's compare rule made ready to judge pages: its regular expressions are
// compiled once, here, so a pass compiles each site's patterns once however
// long its pages are.
class PageComparison
{
public:
    explicit PageComparison(const CompareRule &rule = {});

    const CompareRule &rule() const { return m_rule; }

    // Judges a whole page against the reference text; httpStatus is the final
    // status code of the answer, 0 when none is known. An ignore pattern on
    // which the regular expression engine gives up (its match limit), on
    // either text, makes the page down with tooCostlyReason.
    Verdict judge(const QString &reference, const QString &page, int httpStatus) const;
    // The first ignore pattern line on which the engine gives up in text, or
    // none when it gets through every one.
    std::optional<QString> tooCostlyPattern(const QString &text) const;
    // True when judge compares the whole page with the reference as they
    // stand (exact mode without trim); then sameTextVerdict answers its
    // verdict from whether the two are equal, however the caller found out.
    bool comparesWholeText() const;
    Verdict sameTextVerdict(bool equal) const;

    // The parts of a text the mode does not look at, ascending and apart:
    // the matches of the ignore patterns; in contains mode all but the texts
    // it looks for; in status mode the whole text.
    QList<TextSpan> ignoredSpans(const QString &text) const;

    // The lines of a text with what of each counts in an exact or ignore
    // compare: the ignored parts removed, a line they cover wholly left out,
    // and with trim, runs of white space made one blank, lines trimmed and
    // blank lines left out. The views point into text, which must outlive them.
    std::vector<CountedLine> countedLines(const QString &text) const;

private:
    Verdict judgeText(const QString &reference, const QString &page) const;
    Verdict judgeContains(const QString &page) const;
    // The matches of the ignore patterns in text, merged, found as they are
    // asked for: memory stays bounded however many a large page has. When the
    // engine gives up on a pattern before the end of text, costly (if given
    // and still empty) is set to that pattern by the time the spans go past
    // the last match it found.
    MergedSpans matchedSpans(const QString &text, QString *costly = nullptr) const;
    // Where the texts of contains mode stand in text, merged.
    MergedSpans foundSpans(const QString &text) const;

    CompareRule m_rule;
    // Ignore mode; shared by copies, which only ever match with them.
    std::vector<std::shared_ptr<const IgnoreExpression>> m_expressions;
    QList<PatternLine> m_texts; // contains mode
    std::optional<PatternError> m_error; // an ignore pattern that does not compile
    JsonRules m_jsonRules; // json mode
};

} // namespace sentrel
