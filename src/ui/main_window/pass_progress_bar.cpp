/*
 * Keeps the bar as a child frame filled with its palette's window colour; callers supply width and
 * colour, and set the width again after trackResized, since a resize leaves it as it was.
 */
#include "ui/main_window/pass_progress_bar.h"

#include "ui/widgets/control_names.h"

namespace sentrel {

PassProgressBar::PassProgressBar(QWidget *parent) : QFrame(parent), m_pb1(new QFrame(this))
{
    setFixedHeight(9);
    nameControls({{m_pb1, "pb1"}});
    describeControls({{m_pb1, "Check progress", "Grows while a check pass runs."}});
    m_pb1->setGeometry(0, 0, 0, 9);
    // Without this the frame leaves its background unpainted, and setBarColour changes nothing
    // visible.
    m_pb1->setAutoFillBackground(true);
}

void PassProgressBar::setBarWidth(int width)
{
    m_pb1->setFixedWidth(width);
}

void PassProgressBar::setBarColour(const QColor &colour)
{
    QPalette bar = m_pb1->palette();
    bar.setColor(QPalette::Window, colour);
    m_pb1->setPalette(bar);
}

void PassProgressBar::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    Q_EMIT trackResized(width());
}

} // namespace sentrel
