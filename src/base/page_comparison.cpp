#include "base/page_comparison.h"

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <QByteArray>
#include <QLibraryInfo>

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

// Whether QRegularExpression JIT-compiles its patterns: unless the
// environment says otherwise, when Qt itself is a release build.
bool qtCompilesToMachineCode()
{
    static const bool compiles = [] {
        const QByteArray setting = qgetenv("QT_ENABLE_REGEXP_JIT");
        if (setting.isEmpty())
            return !QLibraryInfo::isDebugBuild();
        bool ok = false;
        const int value = setting.toInt(&ok);
        return !ok || value != 0;
    }();
    return compiles;
}

// Matching runs on the stack QRegularExpression gives it: PCRE2's own
// 32 KiB at first and, on a thread where that once was too small, one that
// grows to 512 KiB from then on. One match context a thread serves all.
class MatchStack
{
public:
    MatchStack() : m_context(pcre2_match_context_create_16(nullptr))
    {
        if (m_context)
            pcre2_jit_stack_assign_16(m_context, &MatchStack::stackOf, this);
    }
    ~MatchStack()
    {
        pcre2_match_context_free_16(m_context);
        pcre2_jit_stack_free_16(m_stack);
    }
    MatchStack(const MatchStack &) = delete;
    MatchStack &operator=(const MatchStack &) = delete;

    static MatchStack &ofThisThread()
    {
        thread_local MatchStack stack;
        return stack;
    }

    int match(const pcre2_code_16 *code, QStringView subject, qsizetype offset,
        std::uint32_t options, pcre2_match_data_16 *data)
    {
        // PCRE2 takes no null subject, even an empty one.
        static const char16_t none = 0;
        const auto *units
            = reinterpret_cast<PCRE2_SPTR16>(subject.isEmpty() ? &none : subject.utf16());
        const auto length = static_cast<PCRE2_SIZE>(subject.size());
        const auto from = static_cast<PCRE2_SIZE>(offset);
        int result = pcre2_match_16(code, units, length, from, options, data, m_context);
        if (result == PCRE2_ERROR_JIT_STACKLIMIT && !m_stack && m_context) {
            m_stack = pcre2_jit_stack_create_16(32 * 1024, 512 * 1024, nullptr);
            if (m_stack)
                result = pcre2_match_16(code, units, length, from, options, data, m_context);
        }
        return result;
    }

private:
    static pcre2_jit_stack_16 *stackOf(void *stack)
    {
        return static_cast<MatchStack *>(stack)->m_stack;
    }

    pcre2_match_context_16 *m_context;
    pcre2_jit_stack_16 *m_stack = nullptr;
};

// Whether a pattern's newline is "\r\n" or any of several: then a match
// iteration steps over "\r\n" at once after an empty match.
bool hasCrLfNewline(const pcre2_code_16 *code)
{
    std::uint32_t newline = 0;
    if (pcre2_pattern_info_16(code, PCRE2_INFO_NEWLINE, &newline) != 0)
        pcre2_config_16(PCRE2_CONFIG_NEWLINE, &newline);
    return newline == PCRE2_NEWLINE_CRLF || newline == PCRE2_NEWLINE_ANY
        || newline == PCRE2_NEWLINE_ANYCRLF;
}

} // namespace

// A pattern line compiled by PCRE2, the engine QRegularExpression is built
// on, as QRegularExpression compiles it with MultilineOption. It is matched
// here directly because QRegularExpression's match iteration ends alike at
// the last match and when the engine gives up (its match limit, its stack),
// and telling the two apart through it takes the last search again.
struct IgnoreExpression
{
    QString pattern;
    std::unique_ptr<pcre2_code_16, decltype(&pcre2_code_free_16)> code{
        nullptr, &pcre2_code_free_16};
    bool crLfNewline = false;

    // Null when the pattern does not compile.
    static std::shared_ptr<const IgnoreExpression> compile(const QString &pattern)
    {
        auto expression = std::make_shared<IgnoreExpression>();
        int error = 0;
        PCRE2_SIZE errorOffset = 0;
        expression->code.reset(pcre2_compile_16(reinterpret_cast<PCRE2_SPTR16>(pattern.constData()),
            static_cast<PCRE2_SIZE>(pattern.size()), PCRE2_UTF | PCRE2_MULTILINE, &error,
            &errorOffset, nullptr));
        if (!expression->code)
            return nullptr;
        if (qtCompilesToMachineCode())
            pcre2_jit_compile_16(expression->code.get(), PCRE2_JIT_COMPLETE);
        expression->pattern = pattern;
        expression->crLfNewline = hasCrLfNewline(expression->code.get());
        return expression;
    }
};

namespace {

// The matches of one expression in a text, in order, found the way
// QRegularExpression's global match finds them: after an empty match, first
// a non-empty one where it ended, else the search goes on a character
// further. A text that is no valid UTF-16 is one the engine matches nothing in.
class ExpressionMatches
{
public:
    ExpressionMatches(
        std::shared_ptr<const IgnoreExpression> expression, const QString &text, bool validText)
        : m_expression(std::move(expression)),
          m_text(text),
          m_data(pcre2_match_data_create_from_pattern_16(m_expression->code.get(), nullptr),
              &pcre2_match_data_free_16),
          m_ended(!validText || !m_data)
    {
    }

    // The next match, false after the last.
    bool next(TextSpan &span)
    {
        if (m_ended)
            return false;
        int result = PCRE2_ERROR_NOMATCH;
        if (m_afterEmpty) {
            // After an empty match at the end nothing is left to find, and an
            // engine that gives up looking there leaves nothing out.
            if (m_offset >= m_text.size()) {
                m_ended = true;
                return false;
            }
            result = search(PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED);
            if (result == PCRE2_ERROR_NOMATCH) {
                stepOverCharacter();
                result = search(0);
            }
        } else {
            result = search(0);
        }
        if (result < 0) {
            m_ended = true;
            m_gaveUp = result != PCRE2_ERROR_NOMATCH;
            return false;
        }
        const PCRE2_SIZE *bounds = pcre2_get_ovector_pointer_16(m_data.get());
        const auto start = static_cast<qsizetype>(bounds[0]);
        const auto end = static_cast<qsizetype>(bounds[1]);
        span = {start, end - start};
        m_offset = end;
        m_afterEmpty = start == end;
        return true;
    }

    const QString &pattern() const { return m_expression->pattern; }

    // Whether the matches ended because the engine gave up; asked once they have.
    bool gaveUp() const { return m_gaveUp; }

private:
    int search(std::uint32_t options)
    {
        // The text was checked to be valid UTF-16 once, before the first search.
        return MatchStack::ofThisThread().match(
            m_expression->code.get(), m_text, m_offset, options | PCRE2_NO_UTF_CHECK, m_data.get());
    }

    void stepOverCharacter()
    {
        ++m_offset;
        if (m_offset >= m_text.size())
            return;
        if (m_expression->crLfNewline && m_text[m_offset - 1] == u'\r' && m_text[m_offset] == u'\n')
            ++m_offset;
        else if (m_text[m_offset].isLowSurrogate())
            ++m_offset;
    }

    std::shared_ptr<const IgnoreExpression> m_expression;
    QStringView m_text;
    std::shared_ptr<pcre2_match_data_16> m_data;
    qsizetype m_offset = 0;
    bool m_afterEmpty = false;
    bool m_ended;
    bool m_gaveUp = false;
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
    } else if (m_rule.mode == CompareMode::Json) {
        m_jsonRules = JsonRules::parse(m_rule.pattern);
    } else if (m_rule.mode == CompareMode::Ignore) {
        // Each line is compiled once: checked, then kept for the pages.
        for (const PatternLine &line : patternLines(m_rule.pattern)) {
            std::shared_ptr<const IgnoreExpression> expression
                = IgnoreExpression::compile(line.text);
            if (!expression) {
                // The engine's own words, as QRegularExpression gives them;
                // it compiles alike, so only a lack of memory fails here alone.
                m_error = expressionError(line.number,
                    QRegularExpression(line.text, QRegularExpression::MultilineOption));
                if (!m_error)
                    m_error = PatternError{line.number, 1, QStringLiteral("out of memory")};
                m_expressions.clear();
                return;
            }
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
    case CompareMode::Json: {
        Verdict verdict;
        verdict.up = m_jsonRules.judge(page, verdict.reason);
        return verdict;
    }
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
    const bool validText = isValidUtf16(text);
    std::vector<MergedSpans::Sequence> sequences;
    sequences.reserve(m_expressions.size());
    for (const std::shared_ptr<const IgnoreExpression> &expression : m_expressions) {
        sequences.emplace_back([matches = ExpressionMatches(expression, text, validText), costly](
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
    case CompareMode::Json: // the rules look into the whole page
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
