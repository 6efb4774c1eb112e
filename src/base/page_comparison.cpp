#include "base/page_comparison.h"

namespace sentrel {

namespace {

bool isSuccessStatus(int httpStatus)
{
    return httpStatus >= 200 && httpStatus < 400;
}

// Runs of set bits between first and last, as spans counted from first.
QList<TextSpan> setRuns(const QBitArray &mask, qsizetype first, qsizetype last)
{
    QList<TextSpan> runs;
    if (mask.isEmpty())
        return runs;
    qsizetype at = first;
    while (at < last) {
        while (at < last && !mask.testBit(at))
            ++at;
        const qsizetype start = at;
        while (at < last && mask.testBit(at))
            ++at;
        if (at > start)
            runs.append({start - first, at - start});
    }
    return runs;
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

} // namespace

PageComparison::PageComparison(const CompareRule &rule) : m_rule(rule)
{
    if (m_rule.mode == CompareMode::Contains) {
        m_texts = patternLines(m_rule.pattern);
    } else if (m_rule.mode == CompareMode::Ignore) {
        m_error = findPatternError(m_rule.pattern);
        if (m_error)
            return;
        for (const PatternLine &line : patternLines(m_rule.pattern)) {
            QRegularExpression expression(line.text, QRegularExpression::MultilineOption);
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
    return sameTextVerdict(
        comparesWholeText() ? page == reference : countingText(page) == countingText(reference));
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
        const QStringView text = absent ? QStringView(line.text).mid(1) : QStringView(line.text);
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

QString PageComparison::countingText(const QString &text) const
{
    // The text countedLines describes, made in one go: what counts of each
    // line with its line end, without a text for each line.
    const QBitArray mask = m_rule.mode == CompareMode::Ignore ? ignoredMask(text) : QBitArray();
    QString counting;
    counting.reserve(text.size());
    QString trimmed;
    forEachLine(text, [&](qsizetype start, qsizetype end, qsizetype next) {
        const qsizetype lineStart = counting.size();
        if (mask.isEmpty()) {
            counting += QStringView(text).mid(start, end - start);
        } else {
            for (qsizetype at = start; at < end;) {
                const qsizetype kept = at;
                while (at < end && !mask.testBit(at))
                    ++at;
                counting += QStringView(text).mid(kept, at - kept);
                while (at < end && mask.testBit(at))
                    ++at;
            }
        }
        if (m_rule.trim) {
            // With trim, line ends are white space like any other.
            trimmed = QStringView(counting).mid(lineStart).toString().simplified();
            counting.truncate(lineStart);
            if (!trimmed.isEmpty()) {
                counting += trimmed;
                counting += u'\n';
            }
        } else if (end == start || counting.size() > lineStart) {
            // A line the patterns emptied goes as a whole, its line end with it.
            counting += QStringView(text).mid(end, next - end);
        }
    });
    return counting;
}

QBitArray PageComparison::ignoredMask(const QString &text) const
{
    QBitArray mask;
    switch (m_rule.mode) {
    case CompareMode::Exact:
        break;
    case CompareMode::Status:
        mask.resize(text.size());
        mask.fill(true);
        break;
    case CompareMode::Ignore: {
        mask.resize(text.size());
        // The engine would check the whole text is valid UTF-16 again at each
        // match; it is checked here once.
        const auto options = text.isValidUtf16()
            ? QRegularExpression::DontCheckSubjectStringMatchOption
            : QRegularExpression::NoMatchOption;
        for (const QRegularExpression &expression : m_expressions) {
            for (auto matches
                 = expression.globalMatch(text, 0, QRegularExpression::NormalMatch, options);
                 matches.hasNext();) {
                const QRegularExpressionMatch match = matches.next();
                if (match.capturedLength() > 0)
                    mask.fill(true, match.capturedStart(), match.capturedEnd());
            }
        }
        break;
    }
    case CompareMode::Contains:
        // What counts is where the pattern's texts stand; the rest is not looked at.
        mask.resize(text.size());
        mask.fill(true);
        for (const PatternLine &line : m_texts) {
            const QStringView wanted = line.text.startsWith(absentMark)
                ? QStringView(line.text).mid(1)
                : QStringView(line.text);
            if (wanted.isEmpty())
                continue;
            for (qsizetype at = text.indexOf(wanted); at >= 0;
                 at = text.indexOf(wanted, at + wanted.size()))
                mask.fill(false, at, at + wanted.size());
        }
        break;
    }
    return mask;
}

QList<TextSpan> PageComparison::ignoredSpans(const QString &text) const
{
    return setRuns(ignoredMask(text), 0, text.size());
}

std::vector<CountedLine> PageComparison::countedLines(const QString &text) const
{
    const QBitArray mask = m_rule.mode == CompareMode::Ignore ? ignoredMask(text) : QBitArray();
    std::vector<CountedLine> lines;
    forEachLine(text, [&](qsizetype start, qsizetype end, qsizetype next) {
        CountedLine line;
        line.text = QStringView(text).mid(start, end - start);
        line.lineEnd = QStringView(text).mid(end, next - end);
        line.ignored = setRuns(mask, start, end);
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
