#include "base/counted_text.h"

#include <QChar>

namespace sentrel {

MergedSpans::MergedSpans(std::vector<Sequence> sequences)
{
    m_heads.reserve(sequences.size());
    for (Sequence &sequence : sequences) {
        m_heads.push_back({std::move(sequence), {}, false});
        advance(m_heads.back());
    }
}

void MergedSpans::advance(Head &head)
{
    do
        head.more = head.sequence(head.span);
    while (head.more && head.span.length <= 0);
}

bool MergedSpans::next(TextSpan &span)
{
    Head *first = nullptr;
    for (Head &head : m_heads) {
        if (head.more && (!first || head.span.start < first->span.start))
            first = &head;
    }
    if (!first)
        return false;
    const qsizetype start = first->span.start;
    qsizetype end = first->span.end();
    advance(*first);
    // Spans of other sequences that overlap or touch this one join it, and so
    // on until none does.
    for (bool grew = true; grew;) {
        grew = false;
        for (Head &head : m_heads) {
            while (head.more && head.span.start <= end) {
                end = qMax(end, head.span.end());
                advance(head);
                grew = true;
            }
        }
    }
    span = {start, end - start};
    return true;
}

CountedRuns::CountedRuns(const QString &text, MergedSpans *ignored, bool trim)
    : m_text(text), m_ignored(ignored), m_trim(trim), m_spansLeft(ignored != nullptr)
{
}

const TextSpan *CountedRuns::ignoredFrom(qsizetype at)
{
    // The first ignored span that ends after at; spans are asked for in order.
    while (m_spansLeft && m_span.end() <= at)
        m_spansLeft = m_ignored->next(m_span);
    return m_spansLeft ? &m_span : nullptr;
}

bool CountedRuns::nextPiece(Piece &piece)
{
    const qsizetype size = m_text.size();
    for (;;) {
        if (!m_inLine) {
            if (m_lineStart >= size)
                return false;
            const TextSpan *span = ignoredFrom(m_lineStart);
            if (!span) {
                // Nothing more is ignored: the rest counts as it stands.
                piece = {m_lineStart, size};
                m_lineStart = size;
                return true;
            }
            if (span->start > m_lineStart) {
                // The lines before the one the span starts in count whole,
                // line ends and all; found looking back from the span, so the
                // walk reads them no more than once.
                const qsizetype newline
                    = m_text.sliced(m_lineStart, span->start - m_lineStart).lastIndexOf(u'\n');
                if (newline >= 0) {
                    const qsizetype next = m_lineStart + newline + 1;
                    piece = {m_lineStart, next};
                    m_lineStart = next;
                    return true;
                }
            }
            // Lines are split at "\n"; a "\r" before it, or last in the text,
            // belongs to the line end.
            const qsizetype newline = m_text.indexOf(u'\n', m_lineStart);
            m_nextLine = newline < 0 ? size : newline + 1;
            m_bodyEnd = newline < 0 ? size : newline;
            if (m_bodyEnd > m_lineStart && m_text[m_bodyEnd - 1] == u'\r')
                --m_bodyEnd;
            m_at = m_lineStart;
            m_keptAny = false;
            m_inLine = true;
        }
        if (m_at < m_bodyEnd) {
            const TextSpan *span = ignoredFrom(m_at);
            const qsizetype keptEnd = !span ? m_bodyEnd : qMin(span->start, m_bodyEnd);
            if (keptEnd > m_at) {
                piece = {m_at, keptEnd};
                m_keptAny = true;
                m_at = keptEnd;
                return true;
            }
            m_at = qMin(span->end(), m_bodyEnd);
            continue;
        }
        // A line the ignored parts emptied goes as a whole, its line end with
        // it; an empty line stays.
        piece = {m_bodyEnd, m_nextLine, true, m_bodyEnd == m_lineStart || m_keptAny};
        m_inLine = false;
        m_lineStart = m_nextLine;
        return true;
    }
}

bool CountedRuns::next(QStringView &run)
{
    return m_trim ? nextTrimmed(run) : nextUntrimmed(run);
}

bool CountedRuns::nextUntrimmed(QStringView &run)
{
    // Pieces that follow on one another make one run.
    Piece piece;
    while (nextPiece(piece)) {
        if (!piece.kept || piece.end == piece.start)
            continue;
        if (piece.start == m_runEnd && m_runEnd > m_runStart) {
            m_runEnd = piece.end;
            continue;
        }
        const bool gathered = m_runEnd > m_runStart;
        if (gathered)
            run = m_text.sliced(m_runStart, m_runEnd - m_runStart);
        m_runStart = piece.start;
        m_runEnd = piece.end;
        if (gathered)
            return true;
    }
    if (m_runEnd == m_runStart)
        return false;
    run = m_text.sliced(m_runStart, m_runEnd - m_runStart);
    m_runStart = m_runEnd;
    return true;
}

bool CountedRuns::nextTrimmed(QStringView &run)
{
    static constexpr char16_t blank[] = u" ";
    static constexpr char16_t lineEnd[] = u"\n";
    // As QString::simplified() does to each line: white space is what
    // QChar::isSpace() says, a run of it inside a line one blank.
    const auto endLine = [&] {
        const bool ended = m_lineHasWords;
        m_lineHasWords = false;
        m_blankPending = false;
        if (ended)
            run = QStringView(lineEnd, 1);
        return ended;
    };
    for (;;) {
        if (m_pieceAt < m_pieceEnd) {
            const char16_t c = m_text[m_pieceAt].unicode();
            if (c == u'\n') {
                // The line end of a line counted whole.
                ++m_pieceAt;
                if (endLine())
                    return true;
                continue;
            }
            if (QChar::isSpace(c)) {
                ++m_pieceAt;
                m_blankPending = m_lineHasWords;
                continue;
            }
            if (m_blankPending) {
                m_blankPending = false;
                run = QStringView(blank, 1);
                return true;
            }
            // Words with one blank between them stand as they are, and so
            // does a line end between words: they go out as one run.
            const char16_t *const units = m_text.utf16();
            const qsizetype word = m_pieceAt;
            qsizetype at = m_pieceAt;
            for (;;) {
                while (at < m_pieceEnd && !QChar::isSpace(units[at]))
                    ++at;
                if (at + 1 >= m_pieceEnd || (units[at] != u' ' && units[at] != u'\n')
                    || QChar::isSpace(units[at + 1]))
                    break;
                ++at;
            }
            m_pieceAt = at;
            m_lineHasWords = true;
            run = m_text.sliced(word, at - word);
            return true;
        }
        Piece piece;
        if (!nextPiece(piece))
            return endLine();
        if (piece.lineEnd) {
            if (endLine())
                return true;
            continue;
        }
        m_pieceAt = piece.start;
        m_pieceEnd = piece.end;
    }
}

bool sameRuns(CountedRuns &a, CountedRuns &b)
{
    QStringView left;
    QStringView right;
    bool haveLeft = a.next(left);
    bool haveRight = b.next(right);
    while (haveLeft && haveRight) {
        const qsizetype length = qMin(left.size(), right.size());
        if (left.first(length) != right.first(length))
            return false;
        left = left.sliced(length);
        right = right.sliced(length);
        if (left.isEmpty())
            haveLeft = a.next(left);
        if (right.isEmpty())
            haveRight = b.next(right);
    }
    return haveLeft == haveRight;
}

} // namespace sentrel
