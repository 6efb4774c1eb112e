/*
 * Turns a mouse click, Space, Return or Enter, and a screen reader's press into the same clicked()
 * signal, so a listener need not know which was used. Space spans two events: m_spaceDown is set
 * on the press and cleared on the release or on loss of focus, and showHeldDown() follows it. The
 * constructors install the factory through which Qt gets the label's accessible interface.
 */
#include "ui/widgets/clickable_label.h"

#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace sentrel {

namespace {

constexpr int focusRingWidth = 2;

// A clickable label as screen readers see it: its role, and a press action
// that runs it as a click does.
class ClickableLabelAccessible : public QAccessibleWidget
{
public:
    explicit ClickableLabelAccessible(ClickableLabel *label)
        : QAccessibleWidget(label, label->accessibleRole())
    {
    }

    QStringList actionNames() const override
    {
        return QAccessibleWidget::actionNames() << pressAction();
    }

    void doAction(const QString &actionName) override
    {
        if (actionName == pressAction())
            Q_EMIT static_cast<ClickableLabel *>(widget())->clicked();
        else
            QAccessibleWidget::doAction(actionName);
    }
};

QAccessibleInterface *accessibleFactory(const QString &className, QObject *object)
{
    // Qt asks with the object's own class name first and then with those of its base classes, so
    // subclasses are served here too. Null for other classes leaves them to Qt's other factories.
    if (className == QLatin1String(ClickableLabel::staticMetaObject.className()))
        if (auto *label = qobject_cast<ClickableLabel *>(object))
            return new ClickableLabelAccessible(label);
    return nullptr;
}

void installAccessibleFactory()
{
    static const bool installed = [] {
        QAccessible::installFactory(accessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace

ClickableLabel::ClickableLabel(QWidget *parent) : QLabel(parent)
{
    installAccessibleFactory();
}

ClickableLabel::ClickableLabel(const QString &text, QWidget *parent) : QLabel(text, parent)
{
    installAccessibleFactory();
}

void ClickableLabel::makeFocusable()
{
    setFocusPolicy(Qt::StrongFocus);
    // Room for the focus ring around the content.
    setContentsMargins(focusRingWidth, focusRingWidth, focusRingWidth, focusRingWidth);
}

void ClickableLabel::mouseReleaseEvent(QMouseEvent *event)
{
    // The release arrives here even when the pointer was dragged off the label, so its position
    // decides: let go outside, it runs nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
    QLabel::mouseReleaseEvent(event);
}

void ClickableLabel::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Space:
        // A held key sends repeated presses; only the first one counts.
        if (!event->isAutoRepeat() && !m_spaceDown) {
            m_spaceDown = true;
            showHeldDown(true);
        }
        event->accept();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!event->isAutoRepeat())
            Q_EMIT clicked();
        event->accept();
        return;
    default:
        QLabel::keyPressEvent(event);
    }
}

void ClickableLabel::keyReleaseEvent(QKeyEvent *event)
{
    if (event->key() != Qt::Key_Space) {
        QLabel::keyReleaseEvent(event);
        return;
    }
    event->accept();
    // Without a press seen here, as when the focus came while Space was already down, the release
    // runs nothing.
    if (event->isAutoRepeat() || !m_spaceDown)
        return;
    // Cleared before clicked() goes out: a slot that moves the focus then finds no key held in
    // focusOutEvent().
    m_spaceDown = false;
    showHeldDown(false);
    Q_EMIT clicked();
}

void ClickableLabel::focusInEvent(QFocusEvent *event)
{
    QLabel::focusInEvent(event);
    update();
}

void ClickableLabel::focusOutEvent(QFocusEvent *event)
{
    // Space let go elsewhere runs nothing.
    if (m_spaceDown) {
        m_spaceDown = false;
        showHeldDown(false);
    }
    QLabel::focusOutEvent(event);
    update();
}

void ClickableLabel::paintEvent(QPaintEvent *event)
{
    QLabel::paintEvent(event);
    if (!hasFocus())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(palette().color(QPalette::Highlight), focusRingWidth));
    painter.setBrush(Qt::NoBrush);
    // A pen is centred on its path. With a width of 2 the path lies 1 inside the edge, and the
    // ring covers 0 to 2, just the margin makeFocusable() keeps free.
    const qreal inset = focusRingWidth / 2.0;
    painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), 2, 2);
}

} // namespace sentrel
