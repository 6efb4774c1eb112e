#pragma once
// What of a text an exact or ignore compare looks at, walked in order without
// being copied: the parts a rule ignores are found as the walk asks for them,
// and what counts comes out as runs of the text itself. Two texts are compared
// run against run, so no stripped copy of a page is ever made and a compare
// stops at the first difference.

#include <QString>
#include <QStringView>

#include <functional>
#include <vector>

namespace sentrel {

// A part of a text: its first character and how many follow.
struct TextSpan
{
    qsizetype start = 0;
    qsizetype length = 0;

    qsizetype end() const { return start + length; }
    friend bool operator==(const TextSpan &, const TextSpan &) = default;
};

// The union of several ascending sequences of spans (the matches of each
// pattern, say), as ascending spans that neither overlap nor touch. Each
// sequence is read only as far as the spans asked for need: memory stays one
// span a sequence however many matches a text has.
class MergedSpans
{
public:
    // Sets the next span of one sequence, false at its end. Spans of one
    // sequence ascend and do not overlap; empty ones are passed over.
    using Sequence = std::function<bool(TextSpan &)>;

    explicit MergedSpans(std::vector<Sequence> sequences);

    // Sets the next span of the union, false when there are no more.
    bool next(TextSpan &span);

private:
    struct Head
    {
        Sequence sequence;
        TextSpan span; // its next span not yet merged
        bool more = false; // span holds one
    };
    void advance(Head &head);

    std::vector<Head> m_heads;
};

// The text a compare looks at, as runs in order: every line of the text less
// its ignored characters, a line they cover wholly left out with its line end.
// With trim, runs of white space become one blank, lines are trimmed, blank
// ones left out and every line ends in "\n". The runs point into text (or are
// a constant blank or line end); text must outlive them.
class CountedRuns
{
public:
    // ignored: the parts to leave out, none when null.
    CountedRuns(const QString &text, MergedSpans *ignored, bool trim);

    // The next run, never empty; false after the last.
    bool next(QStringView &run);

private:
    // A part of the text that counts, or (lineEnd) the end of a line the
    // walk went through character by character, with whether it is kept.
    struct Piece
    {
        qsizetype start = 0;
        qsizetype end = 0;
        bool lineEnd = false;
        bool kept = true;
    };
    bool nextPiece(Piece &piece);
    const TextSpan *ignoredFrom(qsizetype at);
    bool nextUntrimmed(QStringView &run);
    bool nextTrimmed(QStringView &run);

    QStringView m_text;
    MergedSpans *m_ignored;
    bool m_trim;
    TextSpan m_span; // the first ignored span not yet passed
    bool m_spansLeft = true; // m_span holds one
    // The walk: everything before m_lineStart is done; inside a line, its
    // body (without line end) up to m_at.
    qsizetype m_lineStart = 0;
    bool m_inLine = false;
    qsizetype m_at = 0;
    qsizetype m_bodyEnd = 0;
    qsizetype m_nextLine = 0;
    bool m_keptAny = false;
    // Untrimmed: the run being gathered from pieces that follow on.
    qsizetype m_runStart = 0;
    qsizetype m_runEnd = 0;
    // Trimmed: the piece being read and the state of its line.
    qsizetype m_pieceAt = 0;
    qsizetype m_pieceEnd = 0;
    bool m_lineHasWords = false;
    bool m_blankPending = false;
};

// Whether two sequences of runs make the same text.
bool sameRuns(CountedRuns &a, CountedRuns &b);

} // namespace sentrel
