/*
 * Turns a reference text and a fetched page into marked lines for display. The rule's mode picks
 * the path: for the modes that show the page alone, the page is split into lines and its ignored
 * spans are cut to fit them. Otherwise both texts become counted lines, a dtl diff runs over them,
 * and its script is replayed to mark each line.
 */
#include "ui/site_editor/content_difference.h"

#include <dtl/dtl.hpp>

namespace sentrel {

namespace {

using Mark = DifferenceLine::Mark;

// A line as the difference compares it: what of it counts, or nothing at all.
struct Counted
{
    const CountedLine *line = nullptr;

    // Two dropped lines are equal whatever they hold, and a dropped line never equals a counted
    // one; only when neither is dropped do the counted parts decide. Both pointers must be set.
    friend bool operator==(const Counted &a, const Counted &b)
    {
        if (a.line->dropped || b.line->dropped)
            return a.line->dropped == b.line->dropped;
        return a.line->counts == b.line->counts;
    }
};

// The keys point into lines, so that vector must outlive them and must not be resized while a diff
// still uses them.
std::vector<Counted> keysOf(const std::vector<CountedLine> &lines)
{
    std::vector<Counted> keys;
    keys.reserve(lines.size());
    for (const CountedLine &line : lines)
        keys.push_back({&line});
    return keys;
}

DifferenceLine shown(Mark mark, const CountedLine &line)
{
    // A line the compare leaves out is shown wholly as not looked at.
    if (line.dropped) {
        DifferenceLine left{Mark::NotCounted, line.text.toString(), {}};
        if (!line.text.isEmpty())
            left.ignored.append({0, line.text.size()});
        return left;
    }
    return {mark, line.text.toString(), line.ignored};
}

// Span offsets run over the whole page, but a DifferenceLine needs them from its own start, so a
// span that crosses lines is cut at each. In "ab\ncdef", a span from 1 of length 4 gives the first
// line {1, 1} and the second, which starts at 3, {0, 2}. The single pass relies on spans in
// ascending order.
std::vector<DifferenceLine> pageAlone(const PageComparison &comparison, const QString &fetched)
{
    const QList<TextSpan> ignored = comparison.ignoredSpans(fetched);
    std::vector<DifferenceLine> result;
    qsizetype start = 0;
    auto span = ignored.cbegin();
    for (QStringView line : QStringView(fetched).split(u'\n')) {
        // Taken before a '\r' is chopped off, so that the next start, end + 1, still counts it
        // along with the '\n'.
        const qsizetype end = start + line.size();
        if (line.endsWith(u'\r'))
            line.chop(1);
        DifferenceLine shownLine{Mark::Same, line.toString(), {}};
        for (; span != ignored.cend() && span->start < start + line.size(); ++span) {
            const qsizetype from = qMax(span->start, start);
            const qsizetype to = qMin(span->end(), start + line.size());
            if (to > from)
                shownLine.ignored.append({from - start, to - from});
            if (span->end() > end)
                break; // it goes on into the next line
        }
        result.push_back(std::move(shownLine));
        start = end + 1;
    }
    return result;
}

} // namespace

QString markText(Mark mark)
{
    switch (mark) {
    case Mark::OnlyReference:
        return QStringLiteral("- ");
    case Mark::OnlyPage:
        return QStringLiteral("+ ");
    case Mark::NotCounted:
        return QStringLiteral("~ ");
    case Mark::Same:
        break;
    }
    return QStringLiteral("  ");
}

std::vector<DifferenceLine> differenceLines(
    const PageComparison &comparison, const QString &reference, const QString &fetched)
{
    const CompareMode mode = comparison.rule().mode;
    if (mode == CompareMode::Contains || mode == CompareMode::Status || mode == CompareMode::Json)
        return pageAlone(comparison, fetched);

    const std::vector<CountedLine> referenceLines = comparison.countedLines(reference);
    const std::vector<CountedLine> pageLines = comparison.countedLines(fetched);
    dtl::Diff<Counted> diff(keysOf(referenceLines), keysOf(pageLines));
    diff.compose();
    // The script goes through both texts in order: a line both hold moves on
    // in each, a deleted one in the reference, an added one in the page.
    std::vector<DifferenceLine> result;
    size_t inReference = 0;
    size_t inPage = 0;
    for (const auto &[key, info] : diff.getSes().getSequence()) {
        if (info.type == dtl::SES_DELETE) {
            result.push_back(shown(Mark::OnlyReference, referenceLines[inReference++]));
        } else if (info.type == dtl::SES_ADD) {
            result.push_back(shown(Mark::OnlyPage, pageLines[inPage++]));
        } else {
            const CountedLine &before = referenceLines[inReference++];
            const CountedLine &now = pageLines[inPage++];
            // Paired lines are equal only in what counts, so the page's wording is the one shown,
            // and a raw text that differs turns the mark into NotCounted.
            DifferenceLine line = shown(Mark::Same, now);
            if (before.text != now.text)
                line.mark = Mark::NotCounted;
            result.push_back(std::move(line));
        }
    }
    return result;
}

} // namespace sentrel
