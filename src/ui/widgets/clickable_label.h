#pragma once

#include <QAccessible>
#include <QLabel>

namespace sentrel {

// A label that works as a control: a left click completed on it reports
// clicked(). Made focusable, it takes the focus by Tab and by click, shows a
// focus ring, and acts on Space (on the key's release, as a push button does)
// and on Return. Screen readers see it as a link that can be pressed.
class ClickableLabel : public QLabel
{
    Q_OBJECT
public:
    explicit ClickableLabel(QWidget *parent = nullptr);
    explicit ClickableLabel(const QString &text, QWidget *parent = nullptr);

    // Tab and a click give it the focus; room is kept around it for the ring.
    void makeFocusable();
    // What screen readers call it: a link, a button for the picture buttons.
    virtual QAccessible::Role accessibleRole() const { return QAccessible::Link; }

Q_SIGNALS:
    void clicked();

protected:
    // Shows the control held down while Space is (picture buttons show their
    // pressed picture).
    virtual void showHeldDown(bool down) { Q_UNUSED(down); }

    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_spaceDown = false;
};

} // namespace sentrel
