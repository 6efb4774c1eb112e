/*
 * Edits a site's compare rule and judges its pattern while it is typed. setRule fills the
 * controls, rule reads them back, and setPages supplies the texts on which costly patterns are
 * tried. A change of mode or pattern runs showMode, which enables what the mode uses and writes a
 * fault, a warning about cost or the mode's hint below the box. checkPattern repeats only the
 * fault test before a save: a pattern that is valid but too costly is warned of, not refused.
 */
#include "ui/site_editor/compare_frame.h"

#include "base/json_rules.h"
#include "base/page_comparison.h"

#include "ui/widgets/buddy_label.h"
#include "ui/widgets/control_names.h"
#include "ui/widgets/message_box.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>

namespace sentrel {

namespace {

// One choice of the mode box. Caption and hint are converted with fromLatin1, so they have to stay
// within Latin-1.
struct ModeEntry
{
    CompareMode mode;
    const char *caption;
    const char *hint;
};

// The order here is the order in the box. Each item carries its mode as data and is looked up by
// it, so entries can be moved; only the first has a second role, as the fallback of entryOf.
constexpr ModeEntry modeEntries[] = {
    {CompareMode::Exact, "Exact: the page equals the reference text",
        "Up when the page equals the reference text character for character."},
    {CompareMode::Ignore, "Ignore: equal apart from the patterns",
        "One regular expression a line; what they match is left out of both texts."
        " ^Generated at .*$ drops such lines."},
    {CompareMode::Contains, "Contains: the page holds each text",
        "One text a line; up when the page holds every one. A line that starts with ! names"
        " a text the page must not hold."},
    {CompareMode::Status, "Status: the server answers 2xx or 3xx",
        "Up when the server answers with a 2xx or 3xx status, whatever the page."},
    {CompareMode::Json, "JSON: rules on the page's fields",
        "One rule a line: /status == \"ok\", /queue/length < 100, /version exists (==, !=, <,"
        " >, exists). Up when the page is valid JSON and every rule holds."},
};

// What the pattern of a mode is, as its faults name it.
QString faultOf(CompareMode mode)
{
    return mode == CompareMode::Json ? QStringLiteral("a valid rule")
                                     : QStringLiteral("a valid regular expression");
}

const ModeEntry &entryOf(CompareMode mode)
{
    for (const ModeEntry &entry : modeEntries) {
        if (entry.mode == mode)
            return entry;
    }
    // Reached only by a mode the table has no entry for; the reference returned is then still a
    // valid one.
    return modeEntries[0];
}

} // namespace

CompareFrame::CompareFrame(QWidget *parent)
    : QGroupBox(QStringLiteral("Compare"), parent),
      m_cboMode(new QComboBox),
      m_tPattern(new QPlainTextEdit),
      m_cTrim(new QCheckBox(QStringLiteral("Ignore whitespace differences"))),
      m_lblHint(new QLabel)
{
    nameControls({{this, "fraCompare"}, {m_cboMode, "cboCompareMode"},
        {m_tPattern, "tComparePattern"}, {m_cTrim, "cCompareTrim"}, {m_lblHint, "lblCompareHint"}});
    for (const ModeEntry &entry : modeEntries)
        m_cboMode->addItem(QString::fromLatin1(entry.caption), static_cast<int>(entry.mode));
    m_tPattern->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_tPattern->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Otherwise the Tab key would type a tab into the pattern instead of moving on to the next
    // control.
    m_tPattern->setTabChangesFocus(true);
    // Room for three lines and 12 pixels more: a line spacing of 15 gives 57. The metrics are
    // those of the fixed font, so the font has to be set before.
    m_tPattern->setFixedHeight(m_tPattern->fontMetrics().lineSpacing() * 3 + 12);
    m_lblHint->setWordWrap(true);
    // The label also shows messages about the typed pattern, in which characters such as < could
    // otherwise be taken for rich text.
    m_lblHint->setTextFormat(Qt::PlainText);

    auto *grid = new QGridLayout(this);
    const auto addLabel = [grid](const QString &text, int row, QWidget *box) {
        grid->addWidget(buddyLabel(text, box), row, 0, Qt::AlignTop);
    };
    addLabel(QStringLiteral("Mode"), 0, m_cboMode);
    grid->addWidget(m_cboMode, 0, 1);
    addLabel(QStringLiteral("Pattern"), 1, m_tPattern);
    grid->addWidget(m_tPattern, 1, 1);
    grid->addWidget(m_lblHint, 2, 1);
    grid->addWidget(m_cTrim, 3, 1);
    grid->setColumnStretch(1, 1);

    // Connected only after the modes were added, so filling the box does not run showMode half way
    // through the constructor; the call at the end sets the first state.
    connect(m_cboMode, &QComboBox::currentIndexChanged, this, &CompareFrame::showMode);
    connect(m_tPattern, &QPlainTextEdit::textChanged, this, &CompareFrame::showMode);
    showMode();
}

void CompareFrame::setRule(const CompareRule &rule)
{
    m_cboMode->setCurrentIndex(m_cboMode->findData(static_cast<int>(rule.mode)));
    m_tPattern->setPlainText(rule.pattern);
    m_cTrim->setChecked(rule.trim);
    // The setters above can run showMode through their signals while only part of the rule is in
    // place. The trim box has no such connection, so this last call is the one that judges the
    // complete rule.
    showMode();
}

CompareRule CompareFrame::rule() const
{
    return {mode(), m_tPattern->toPlainText(), m_cTrim->isChecked()};
}

void CompareFrame::setPages(const QStringList &pages)
{
    m_pages = pages;
    // Whether a pattern is too costly depends on the pages, so the message is worked out again for
    // the new ones.
    showMode();
}

CompareMode CompareFrame::mode() const
{
    return static_cast<CompareMode>(m_cboMode->currentData().toInt());
}

// Only Json rules and Ignore expressions can be malformed. Contains takes its lines as plain
// texts, and Exact and Status do not use the pattern, so these three modes give no error.
std::optional<PatternError> CompareFrame::patternError() const
{
    if (mode() == CompareMode::Json)
        return findJsonRuleError(m_tPattern->toPlainText());
    if (mode() != CompareMode::Ignore)
        return std::nullopt;
    return findPatternError(m_tPattern->toPlainText());
}

std::optional<QString> CompareFrame::tooCostlyPattern() const
{
    if (mode() != CompareMode::Ignore || m_pages.isEmpty())
        return std::nullopt;
    const PageComparison comparison(rule());
    // Stops at the first page that shows a costly line. With no pages there is nothing to try the
    // pattern on, and the answer is none.
    for (const QString &page : m_pages) {
        if (std::optional<QString> costly = comparison.tooCostlyPattern(page))
            return costly;
    }
    return std::nullopt;
}

bool CompareFrame::checkPattern()
{
    const std::optional<PatternError> error = patternError();
    if (!error)
        return true;
    MessageBox::information(this,
        QStringLiteral("The pattern is not %1: ").arg(faultOf(mode())) + error->message());
    // The cursor goes to the character the expression fails at.
    const QTextBlock block = m_tPattern->document()->findBlockByNumber(error->line - 1);
    QTextCursor cursor(block);
    // Line and position count from 1. A block's length includes its separator, so length - 1 is
    // the place behind the last character: position 9 in a line of 5 characters moves min(8, 5) =
    // 5 steps and stays on that line.
    cursor.movePosition(
        QTextCursor::Right, QTextCursor::MoveAnchor, qMin(error->position - 1, block.length() - 1));
    m_tPattern->setTextCursor(cursor);
    m_tPattern->setFocus();
    return false;
}

void CompareFrame::showMode()
{
    const CompareMode current = mode();
    const bool usesPattern = current == CompareMode::Ignore || current == CompareMode::Contains
        || current == CompareMode::Json;
    // A disabled box keeps its text, and rule() still returns it, so switching to Status and back
    // does not lose a pattern.
    m_tPattern->setEnabled(usesPattern);
    m_cTrim->setEnabled(current == CompareMode::Exact || current == CompareMode::Ignore);
    // A fault comes before the cost test, which is therefore tried only on a pattern that reads as
    // valid. Both ways return early, so one message shows at a time.
    if (const std::optional<PatternError> error = patternError()) {
        m_lblHint->setStyleSheet(QStringLiteral("color: #b00000"));
        m_lblHint->setText(QStringLiteral("Not %1: ").arg(faultOf(current)) + error->message());
        return;
    }
    if (const std::optional<QString> costly = tooCostlyPattern()) {
        QString reason = tooCostlyReason(*costly);
        // The reason is worded to stand inside a sentence; here it opens one.
        reason[0] = reason[0].toUpper();
        m_lblHint->setStyleSheet(QStringLiteral("color: #b00000"));
        m_lblHint->setText(reason
            + QStringLiteral(": the regular expression engine gives up on it, so the checks find"
                             " the site down. A pattern with fewer nested repeats avoids it."));
        return;
    }
    // Takes away the red that an earlier fault or warning left on the label.
    m_lblHint->setStyleSheet(QString());
    m_lblHint->setText(QString::fromLatin1(entryOf(current).hint));
}

} // namespace sentrel
