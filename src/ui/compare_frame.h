#pragma once

#include "base/compare_rule.h"

#include <QGroupBox>

#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;

namespace sentrel {

// The site editor's frame for how a check compares the page: the mode, its
// pattern (one regular expression or text a line) and the white space flag.
// An ignore pattern that is not a valid regular expression is named below the
// box as it is typed, and refused when the site is saved.
class CompareFrame : public QGroupBox
{
    Q_OBJECT
public:
    explicit CompareFrame(QWidget *parent = nullptr);

    void setRule(const CompareRule &rule);
    CompareRule rule() const;

    // The fault of the pattern as the chosen mode reads it; none outside ignore mode.
    std::optional<PatternError> patternError() const;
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
};

} // namespace sentrel
