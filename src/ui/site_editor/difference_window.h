#pragma once

#include "base/page_comparison.h"

#include <QString>
#include <QWidget>

namespace sentrel {

class DifferenceFrame;

// How two texts of a site differ as its compare rule sees them, in a window
// of its own: a past version of the page and another, or the page a failed
// check kept and the reference text. The line above says whether the rule
// finds the second up against the first. Made for each showing, at the
// position of the window it comes from.
class frmDifference : public QWidget
{
    Q_OBJECT
public:
    // The sides as a sentence names them ("the reference text", "the page of
    // 10 Mar 2026 03:12"); httpStatus is the page's answer's, 0 when none is
    // known. The window is one of opener's.
    frmDifference(const QString &title, const PageComparison &comparison,
        const QString &referenceSide, const QString &reference, const QString &pageSide,
        const QString &page, int httpStatus, QWidget &opener);

    DifferenceFrame *frame() const { return m_frame; }

private:
    DifferenceFrame *m_frame;
};

} // namespace sentrel
