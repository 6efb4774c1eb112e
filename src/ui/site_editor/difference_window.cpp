/*
 * Judges a page against a reference text under a compare rule and shows the verdict and the marked
 * lines in a window of its own.
 */
#include "ui/site_editor/difference_window.h"

#include "ui/site_editor/difference_frame.h"
#include "ui/widgets/dialog_keys.h"
#include "ui/widgets/screen_placement.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace sentrel {

frmDifference::frmDifference(const QString &title, const PageComparison &comparison,
    const QString &referenceSide, const QString &reference, const QString &pageSide,
    const QString &page, int httpStatus, QWidget &opener)
    : QWidget(&opener, Qt::Window), m_frame(new DifferenceFrame)
{
    // The window deletes itself when it is closed, so a caller must not use its pointer after
    // that.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("frmDifference"));
    setWindowTitle(title);
    m_frame->setTitle(QStringLiteral("Difference"));
    m_frame->setSides(referenceSide, pageSide);
    // The verdict is worked out here from the two texts and the status, not taken from a recorded
    // check. The sides are set first, because setSides would put a default legend over the one
    // chosen for this rule.
    m_frame->showDifference(comparison, reference, page, comparison.judge(reference, page, httpStatus));
    auto *btnClose = new QPushButton(QStringLiteral("Close"));
    btnClose->setObjectName(QStringLiteral("btnClose"));
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
    auto *column = new QVBoxLayout(this);
    column->addWidget(m_frame, 1);
    column->addWidget(btnClose, 0, Qt::AlignRight);
    giveDialogKeys(*this, btnClose, btnClose);
    resize(560, 440);
    placeOnScreen(*this, opener.pos(), opener);
}

} // namespace sentrel
