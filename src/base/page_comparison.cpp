#include "base/page_comparison.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>

namespace sentrel {

namespace {

bool isSuccessStatus(int httpStatus)
{
    return httpStatus >= 200 && httpStatus < 400;
}

// Calls each(start, end, next) for every line of text: end is where its line
// end ("\n" or "\r\n", none for the last line) begins, next where it ends.
template <typename Each> void forEachLine(const QString &text, Each each)
{
    qsizetype start = 0;
    for (;;) {
        const qsizetype newline = text.indexOf(u'\n', start);
        const qsizetype next = newline < 0 ? text.size() : newline + 1;
        qsizetype end = newline < 0 ? text.size() : newline;
        if (end > start && text.at(end - 1) == u'\r')
            --end;
        each(start, end, next);
        if (newline < 0)
            return;
        start = next;
    }
}

// The matches of one expression in a text, in order. QRegularExpression ends
// its iteration alike when no match is left and when the engine gives up (its
// match limit, its stack): which of them it was is told by the search it ended
// on, made once more.
class ExpressionMatches
{
public:
    ExpressionMatches(const QRegularExpression &expression, const QString &text,
        QRegularExpression::MatchOptions options)
        : m_expression(expression),
          m_text(&text),
          m_options(options),
          m_matches(expression.globalMatch(text, 0, QRegularExpression::NormalMatch, options))
    {
    }

    // The next match, false after the last.
    bool next(TextSpan &span)
    {
        if (m_matches.hasNext()) {
            const QRegularExpressionMatch match = m_matches.next();
            span = {match.capturedStart(), match.capturedLength()};
            // After an empty match the iteration goes on a character further.
            m_resumeAt = match.capturedEnd();
            if (match.capturedLength() == 0 && ++m_resumeAt < m_text->size()
                && m_text->at(m_resumeAt).isLowSurrogate())
                ++m_resumeAt;
            return true;
        }
        return false;
    }

    QString pattern() const { return m_expression.pattern(); }

    // Whether the iteration ended because the engine gave up; asked once it has
    // ended. A text that is no valid UTF-16 is one the engine matches nothing in.
    bool gaveUp() const
    {
        const bool checked
            = m_options.testFlag(QRegularExpression::DontCheckSubjectStringMatchOption);
        return checked && m_resumeAt <= m_text->size()
            && !m_expression.match(*m_text, m_resumeAt, QRegularExpression::NormalMatch, m_options)
                    .isValid();
    }

private:
    QRegularExpression m_expression;
    const QString *m_text;
    QRegularExpression::MatchOptions m_options;
    QRegularExpressionMatchIterator m_matches;
    qsizetype m_resumeAt = 0;
};

// The text a contains line looks for, or must not find, without its mark.
QStringView lookedFor(const PatternLine &line)
{
    return line.text.startsWith(absentMark) ? QStringView(line.text).mid(1)
                                            : QStringView(line.text);
}

} // namespace

QString tooCostlyReason(const QString &pattern)
{
    return QStringLiteral("the pattern %1 is too costly for this page").arg(pattern);
}

bool isValidUtf16(QStringView text)
{
    // The flip takes the surrogates, and only them, to the lowest 0x800
    // values a signed 16-bit number has.
    std::int16_t least = std::numeric_limits<std::int16_t>::max();
    const char16_t *const units = text.utf16();
    for (qsizetype i = 0; i < text.size(); ++i)
        least = std::min(least, static_cast<std::int16_t>(units[i] ^ 0x5800));
    return least >= static_cast<std::int16_t>(0x8800) || text.isValidUtf16();
}

PageComparison::PageComparison(const CompareRule &rule) : m_rule(rule)
{
    if (m_rule.mode == CompareMode::Contains) {
        m_texts = patternLines(m_rule.pattern);
    } else if (m_rule.mode == CompareMode::Ignore) {
        // Each line is compiled once: checked, then kept for the pages.
        for (const PatternLine &line : patternLines(m_rule.pattern)) {
            QRegularExpression expression(line.text, QRegularExpression::MultilineOption);
            m_error = expressionError(line.number, expression);
            if (m_error) {
                m_expressions.clear();
                return;
            }
            expression.optimize(); // compiled now, not at the first page
            m_expressions.push_back(std::move(expression));
        }
    }
}

Verdict PageComparison::judge(const QString &reference, const QString &page, int httpStatus) const
{
    switch (m_rule.mode) {
    case CompareMode::Status:
        if (isSuccessStatus(httpStatus))
            return {true, QStringLiteral("HTTP status %1").arg(httpStatus)};
        return {false,
            httpStatus > 0 ? QStringLiteral("HTTP status %1").arg(httpStatus)
                           : QStringLiteral("no HTTP status")};
    case CompareMode::Contains:
        return judgeContains(page);
    case CompareMode::Ignore:
        if (m_error)
            return {false, QStringLiteral("invalid pattern: ") + m_error->message()};
        return judgeText(reference, page);
    case CompareMode::Exact:
        break;
    }
    return judgeText(reference, page);
}

bool PageComparison::comparesWholeText() const
{
    return m_rule.mode == CompareMode::Exact && !m_rule.trim;
}

Verdict PageComparison::judgeText(const QString &reference, const QString &page) const
{
    bool equal = false;
    if (comparesWholeText()) {
        equal = page == reference;
    } else {
        // What counts of each text is compared as it is walked, without a
        // stripped copy of either.
        std::optional<MergedSpans> pageIgnored;
        std::optional<MergedSpans> referenceIgnored;
        QString costly;
        if (m_rule.mode == CompareMode::Ignore) {
            pageIgnored.emplace(matchedSpans(page, &costly));
            referenceIgnored.emplace(matchedSpans(reference, &costly));
        }
        CountedRuns pageRuns(page, pageIgnored ? &*pageIgnored : nullptr, m_rule.trim);
        CountedRuns referenceRuns(
            reference, referenceIgnored ? &*referenceIgnored : nullptr, m_rule.trim);
        equal = sameRuns(pageRuns, referenceRuns);
        // Past where the engine gave up the texts were compared without the
        // pattern's parts: neither an equal nor a different answer holds.
        if (!costly.isEmpty())
            return {false, tooCostlyReason(costly)};
    }
    return sameTextVerdict(equal);
}

Verdict PageComparison::sameTextVerdict(bool equal) const
{
    if (m_rule.mode == CompareMode::Ignore) {
        return equal ? Verdict{true,
                   QStringLiteral("the page equals the reference text outside the"
                                  " ignored parts")}
                     : Verdict{false, QStringLiteral("content differs outside the ignored parts")};
    }
    if (!equal)
        return {false, QStringLiteral("content differs")};
    return {true,
        m_rule.trim ? QStringLiteral("the page equals the reference text apart from white space")
                    : QStringLiteral("the page equals the reference text")};
}

Verdict PageComparison::judgeContains(const QString &page) const
{
    for (const PatternLine &line : m_texts) {
        const bool absent = line.text.startsWith(absentMark);
        const QStringView text = lookedFor(line);
        if (text.isEmpty())
            continue;
        const bool found = page.contains(text);
        if (absent && found)
            return {false, QStringLiteral("unwanted text found: ") + text};
        if (!absent && !found)
            return {false, QStringLiteral("pattern not found: ") + text};
    }
    return {true, QStringLiteral("every line of the pattern holds")};
}

MergedSpans PageComparison::matchedSpans(const QString &text, QString *costly) const
{
    // The engine would check the whole text is valid UTF-16 again at each
    // match; it is checked here once.
    const QRegularExpression::MatchOptions options = isValidUtf16(text)
        ? QRegularExpression::DontCheckSubjectStringMatchOption
        : QRegularExpression::NoMatchOption;
    std::vector<MergedSpans::Sequence> sequences;
    sequences.reserve(m_expressions.size());
    for (const QRegularExpression &expression : m_expressions) {
        sequences.emplace_back([matches = ExpressionMatches(expression, text, options), costly](
                                   TextSpan &span) mutable {
            if (matches.next(span))
                return true;
            if (costly && costly->isEmpty() && matches.gaveUp())
                *costly = matches.pattern();
            return false;
        });
    }
    return MergedSpans(std::move(sequences));
}

std::optional<QString> PageComparison::tooCostlyPattern(const QString &text) const
{
    QString costly;
    MergedSpans matched = matchedSpans(text, &costly);
    for (TextSpan span; matched.next(span);) { }
    return costly.isEmpty() ? std::nullopt : std::optional<QString>(costly);
}

MergedSpans PageComparison::foundSpans(const QString &text) const
{
    std::vector<MergedSpans::Sequence> sequences;
    for (const PatternLine &line : m_texts) {
        const QStringView wanted = lookedFor(line);
        if (wanted.isEmpty())
            continue;
        sequences.emplace_back([&text, wanted, from = qsizetype(0)](TextSpan &span) mutable {
            const qsizetype at = text.indexOf(wanted, from);
            if (at < 0)
                return false;
            from = at + wanted.size();
            span = {at, wanted.size()};
            return true;
        });
    }
    return MergedSpans(std::move(sequences));
}

QList<TextSpan> PageComparison::ignoredSpans(const QString &text) const
{
    QList<TextSpan> spans;
    switch (m_rule.mode) {
    case CompareMode::Exact:
        break;
    case CompareMode::Status:
        if (!text.isEmpty())
            spans.append({0, text.size()});
        break;
    case CompareMode::Ignore: {
        MergedSpans matched = matchedSpans(text);
        for (TextSpan span; matched.next(span);)
            spans.append(span);
        break;
    }
    case CompareMode::Contains: {
        // What counts is where the pattern's texts stand; the rest is not looked at.
        qsizetype kept = 0;
        MergedSpans found = foundSpans(text);
        for (TextSpan span; found.next(span);) {
            if (span.start > kept)
                spans.append({kept, span.start - kept});
            kept = span.end();
        }
        if (text.size() > kept)
            spans.append({kept, text.size() - kept});
        break;
    }
    }
    return spans;
}

std::vector<CountedLine> PageComparison::countedLines(const QString &text) const
{
    std::optional<MergedSpans> matched;
    if (m_rule.mode == CompareMode::Ignore)
        matched.emplace(matchedSpans(text));
    TextSpan pending; // the first span not yet cut to the lines it is in
    bool more = matched && matched->next(pending);
    std::vector<CountedLine> lines;
    forEachLine(text, [&](qsizetype start, qsizetype end, qsizetype next) {
        CountedLine line;
        line.text = QStringView(text).mid(start, end - start);
        line.lineEnd = QStringView(text).mid(end, next - end);
        // The spans in this line, cut to it; one that goes on past the line
        // stays for the next.
        for (; more && pending.start < end; more = matched->next(pending)) {
            const qsizetype from = qMax(pending.start, start);
            const qsizetype to = qMin(pending.end(), end);
            if (to > from)
                line.ignored.append({from - start, to - from});
            if (pending.end() > end)
                break;
        }
        qsizetype kept = 0;
        for (const TextSpan &span : std::as_const(line.ignored)) {
            line.counts += line.text.mid(kept, span.start - kept);
            kept = span.end();
        }
        line.counts += line.text.mid(kept);
        // A line the patterns emptied goes as a whole, its line end with it.
        line.dropped = !line.text.isEmpty() && line.counts.isEmpty();
        if (m_rule.trim) {
            line.counts = line.counts.simplified();
            line.dropped = line.counts.isEmpty();
        }
        lines.push_back(std::move(line));
    });
    return lines;
}

} // namespace sentrel
