/*
 * Shows how a page differs from a reference text: a verdict line, a legend that fits the compare
 * mode, and the marked lines in a read-only box. showDifference fills all three from one
 * comparison, taking the lines from differenceLines and writing them with the ignored parts in
 * grey. The names of the two sides go into both the legend and the box, so setSides has to come
 * before showDifference.
 */
#include "ui/site_editor/difference_frame.h"

#include "ui/site_editor/content_difference.h"
#include "ui/widgets/control_names.h"
#include "ui/widgets/text_box_size.h"

#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>

namespace sentrel {

namespace {

using Mark = DifferenceLine::Mark;

// A side's name at the start of a sentence.
QString capitalized(const QString &text)
{
    return text.left(1).toUpper() + text.mid(1);
}

// Writes the lines into the box, each after its mark, the parts the compare
// does not look at in grey.
void writeLines(
    QPlainTextEdit &box, const QString &preface, const std::vector<DifferenceLine> &lines)
{
    box.clear();
    QTextCharFormat counted;
    QTextCharFormat notCompared;
    notCompared.setForeground(DifferenceFrame::notComparedColour());
    QTextCursor cursor(box.document());
    // One edit block groups all the insertions, so the document is laid out once at the end and
    // not after every piece.
    cursor.beginEditBlock();
    if (!preface.isEmpty()) {
        cursor.insertText(preface, counted);
        cursor.insertBlock();
    }
    // A cleared box still has one empty block, and a preface opens another after itself, so the
    // first line goes in without a new block; otherwise a blank line would stand above it.
    bool first = true;
    for (const DifferenceLine &line : lines) {
        if (!first)
            cursor.insertBlock();
        first = false;
        cursor.insertText(
            markText(line.mark), line.mark == Mark::NotCounted ? notCompared : counted);
        // The text is written in pieces: up to each span as counted, the span itself in grey, then
        // the rest. For "id=42;" with the span {3, 2} that gives "id=", a grey "42" and, from at =
        // 5, ";". The spans must be in order and must not overlap, or characters would be written
        // twice.
        qsizetype at = 0;
        for (const TextSpan &span : line.ignored) {
            cursor.insertText(line.text.mid(at, span.start - at), counted);
            cursor.insertText(line.text.mid(span.start, span.length), notCompared);
            at = span.end();
        }
        cursor.insertText(line.text.mid(at), counted);
    }
    cursor.endEditBlock();
}

} // namespace

DifferenceFrame::DifferenceFrame(QWidget *parent)
    : QGroupBox(QStringLiteral("Difference From The Last Check"), parent),
      m_lblVerdict(new QLabel),
      m_legend(new QLabel),
      m_tDifference(new QPlainTextEdit)
{
    nameControls({{m_lblVerdict, "lblVerdict"}, {m_tDifference, "tDifference"}});
    m_lblVerdict->setTextFormat(Qt::PlainText);
    // A long reason (a server's error) wraps instead of widening the dialog.
    m_lblVerdict->setWordWrap(true);
    m_legend->setTextFormat(Qt::PlainText);
    m_tDifference->setReadOnly(true);
    m_tDifference->setUndoRedoEnabled(false);
    m_tDifference->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_tDifference->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    keepReadable(*m_tDifference, 32, 6);
    auto *column = new QVBoxLayout(this);
    column->addWidget(m_lblVerdict);
    column->addWidget(m_legend);
    column->addWidget(m_tDifference, 1);
    m_legend->setText(legend(CompareRule()));
}

// One line for each mark, so that the legend does not widen the dialog.
QString DifferenceFrame::legend(const CompareRule &rule) const
{
    const QString sides = QStringLiteral("- only in ") + m_referenceSide
        + QStringLiteral("\n+ only in ") + m_pageSide;
    switch (rule.mode) {
    case CompareMode::Contains:
        return capitalized(m_pageSide) + QStringLiteral(";\ngrey: what is not searched for");
    case CompareMode::Status:
        return capitalized(m_pageSide) + QStringLiteral(";\nonly its status counts");
    case CompareMode::Json:
        return capitalized(m_pageSide) + QStringLiteral(";\nits JSON rules decide");
    case CompareMode::Ignore:
        return sides + QStringLiteral("\n~ differs only in what is ignored (grey)");
    case CompareMode::Exact:
        break;
    }
    // Reached in exact mode only. With trim on, paired lines can still differ in their raw text
    // and then carry the ~ mark, so the legend has to explain it.
    return rule.trim ? sides + QStringLiteral("\n~ differs only in white space") : sides;
}

void DifferenceFrame::setSides(const QString &referenceSide, const QString &pageSide)
{
    m_referenceSide = referenceSide;
    m_pageSide = pageSide;
    // This puts back the legend of a default rule, while the verdict and the box keep what they
    // had until the next showDifference.
    m_legend->setText(legend(CompareRule()));
}

QColor DifferenceFrame::notComparedColour()
{
    return QColor(140, 140, 140);
}

void DifferenceFrame::showNeverChecked()
{
    // The verdict and the legend of a page shown earlier must not stay beside the message below.
    m_lblVerdict->clear();
    m_legend->setText(legend(CompareRule()));
    m_tDifference->setPlainText(QStringLiteral("No check has fetched this site's page yet."));
}

void DifferenceFrame::showDifference(const PageComparison &comparison, const QString &reference,
    const QString &fetched, const Verdict &lastCheck)
{
    const CompareRule &rule = comparison.rule();
    m_lblVerdict->setText(
        (lastCheck.up ? QStringLiteral("Up: ") : QStringLiteral("Down: ")) + lastCheck.reason);
    m_legend->setText(legend(rule));
    // Only these two modes hold the page against the reference line by line; in the others the
    // page's lines are written out even when both texts are equal.
    const bool againstReference
        = rule.mode == CompareMode::Exact || rule.mode == CompareMode::Ignore;
    if (againstReference && fetched == reference) {
        m_tDifference->setPlainText(
            capitalized(m_pageSide) + QStringLiteral(" equals ") + m_referenceSide + u'.');
        return;
    }
    const std::vector<DifferenceLine> lines = differenceLines(comparison, reference, fetched);
    // A line marked ~ does not count as differing here, since what sets it apart is something the
    // compare does not look at.
    const bool linesDiffer = std::any_of(lines.cbegin(), lines.cend(), [](const auto &line) {
        return line.mark == Mark::OnlyReference || line.mark == Mark::OnlyPage;
    });
    // Down with no line that differs: the texts differ in their line ends.
    const bool lineEndsOnly = againstReference && !lastCheck.up && !linesDiffer;
    writeLines(*m_tDifference,
        lineEndsOnly ? QStringLiteral("The texts differ only in their line ends.") : QString(),
        lines);
}

} // namespace sentrel
