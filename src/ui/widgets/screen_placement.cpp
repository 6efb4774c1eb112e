#include "ui/widgets/screen_placement.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QRect>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace sentrel {

namespace {

// What the window system adds round a window: its title bar and borders.
QSize frameExtra(const QWidget &window)
{
    return window.frameGeometry().size() - window.size();
}

void fitInside(QWidget &window, const QSize &frame)
{
    const QScreen *screen = QGuiApplication::screenAt(window.pos());
    if (!screen)
        screen = window.screen();
    if (!screen)
        return;
    const QRect room = screen->availableGeometry();
    const QSize fitting
        = window.size().boundedTo(room.size() - frame).expandedTo(window.minimumSize());
    if (fitting != window.size())
        window.resize(fitting);
    const QPoint at = placedInside(room, QRect(window.pos(), window.size() + frame)).topLeft();
    if (at != window.pos())
        window.move(at);
}

// Keeps a window inside its screen each time it is shown, at the size it then
// has. The window's layout is brought up to date first, together with what
// watches it (a minimum height for a label's wrapped lines), so that the size
// is the one the window opens with.
class ScreenPlacement : public QObject
{
public:
    ScreenPlacement(QWidget &window, const QWidget &opener)
        : QObject(&window), m_window(window), m_opener(&opener)
    {
        window.installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == &m_window && event->type() == QEvent::Show && !m_placing) {
            m_placing = true;
            QEvent request(QEvent::LayoutRequest);
            QCoreApplication::sendEvent(&m_window, &request);
            QSize frame = frameExtra(m_window);
            if (frame.isEmpty() && m_opener)
                frame = frameExtra(*m_opener);
            fitInside(m_window, frame);
            m_placing = false;
        }
        return false;
    }

private:
    QWidget &m_window;
    QPointer<const QWidget> m_opener;
    bool m_placing = false;
};

} // namespace

QRect placedInside(const QRect &room, const QRect &frame)
{
    const int x = std::max(room.left(), std::min(frame.left(), room.right() + 1 - frame.width()));
    const int y = std::max(room.top(), std::min(frame.top(), room.bottom() + 1 - frame.height()));
    return QRect(QPoint(x, y), frame.size());
}

void placeOnScreen(QWidget &window, const QPoint &wanted, const QWidget &opener)
{
    window.move(wanted);
    new ScreenPlacement(window, opener);
}

void keepOnScreen(QWidget &window)
{
    fitInside(window, frameExtra(window));
}

} // namespace sentrel
