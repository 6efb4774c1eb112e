/*
 * Watches a window through an event filter and, on each resize, show or layout request, sets its
 * minimum height from the layout.
 */
#include "ui/widgets/minimum_height_for_width.h"

#include <QEvent>
#include <QLayout>
#include <QWidget>

#include <algorithm>

namespace sentrel {

namespace {

class MinimumHeightForWidth : public QObject
{
public:
    explicit MinimumHeightForWidth(QWidget &window) : QObject(&window), m_window(window)
    {
        window.installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == &m_window
            && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest
                || event->type() == QEvent::Show))
            update();
        return false;
    }

private:
    void update()
    {
        QLayout *layout = m_window.layout();
        // Setting the minimum can resize the window and bring its event back here; the flag stops
        // that recursion.
        if (!layout || m_updating)
            return;
        m_updating = true;
        // If the layout needs 200 in general but 230 at this width, 230 is used; widening the
        // window lowers it again.
        const int needed = std::max(layout->totalMinimumSize().height(),
            layout->hasHeightForWidth() ? layout->totalMinimumHeightForWidth(m_window.width()) : 0);
        // Raising the minimum above the height makes the window taller.
        if (needed != m_window.minimumHeight())
            m_window.setMinimumHeight(needed);
        m_updating = false;
    }

    QWidget &m_window;
    bool m_updating = false;
};

} // namespace

void keepMinimumHeightForWidth(QWidget &window)
{
    // The window is its parent and deletes it.
    new MinimumHeightForWidth(window);
}

} // namespace sentrel
