#pragma once

#include "base/page_comparison.h"

#include <QColor>
#include <QGroupBox>

class QLabel;
class QPlainTextEdit;

namespace sentrel {

// The content dialog's view of the page the last check fetched beside the
// reference text: one line that says why that check was up or down, a legend,
// and the lines as the site's compare sees them, what it does not look at in
// grey.
class DifferenceFrame : public QGroupBox
{
    Q_OBJECT
public:
    explicit DifferenceFrame(QWidget *parent = nullptr);

    // The colour of what the compare does not look at.
    static QColor notComparedColour();

    // What the two sides are called in the legend and the lines above, in a
    // sentence: at first "this text" and "the page the last check fetched".
    void setSides(const QString &referenceSide, const QString &pageSide);

    void showNeverChecked();
    // The difference between reference and fetched; lastCheck is the
    // judgement of fetched, said in the one line above.
    void showDifference(const PageComparison &comparison, const QString &reference,
        const QString &fetched, const Verdict &lastCheck);

    QPlainTextEdit *tDifference() const { return m_tDifference; }

private:
    QString legend(const CompareRule &rule) const;

    QString m_referenceSide = QStringLiteral("this text");
    QString m_pageSide = QStringLiteral("the page the last check fetched");
    QLabel *m_lblVerdict;
    QLabel *m_legend;
    QPlainTextEdit *m_tDifference;
};

} // namespace sentrel
