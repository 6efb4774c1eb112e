#pragma once

#include "base/compare_rule.h"

#include <QGroupBox>
#include <QStringList>

#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;

namespace sentrel {

// The site editor's frame for how a check compares the page: the mode, its
// pattern (one regular expression or text a line) and the white space flag.
// An ignore pattern that is not a valid regular expression is named below the
// box as it is typed, and refused when the site is saved; one the regular
// expression engine gives up on in the site's page is named there too.
class CompareFrame : public QGroupBox
{
    Q_OBJECT
public:
    explicit CompareFrame(QWidget *parent = nullptr);

    void setRule(const CompareRule &rule);
    CompareRule rule() const;
    // The texts an ignore pattern is tried on as it is typed: the site's
    // reference text and last page.
    void setPages(const QStringList &pages);

    // The fault of the pattern as the chosen mode reads it; none outside ignore mode.
    std::optional<PatternError> patternError() const;
    // The first ignore pattern line the engine gives up on in one of the
    // pages; none outside ignore mode.
    std::optional<QString> tooCostlyPattern() const;
    // True when the rule may be saved; otherwise says why in a message box and
    // puts the cursor where the pattern goes wrong.
    bool checkPattern();

    QComboBox *cboCompareMode() const { return m_cboMode; }
    QPlainTextEdit *tComparePattern() const { return m_tPattern; }
    QCheckBox *cCompareTrim() const { return m_cTrim; }
    QLabel *lblCompareHint() const { return m_lblHint; }

private:
    CompareMode mode() const;
    void showMode();

    QComboBox *m_cboMode;
    QPlainTextEdit *m_tPattern;
    QCheckBox *m_cTrim;
    QLabel *m_lblHint;
    QStringList m_pages;
};

} // namespace sentrel
