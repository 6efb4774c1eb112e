/*
 * Filters the key presses that reach a window, which are those its focused control left unhandled,
 * and turns plain Return, Enter and Escape into button clicks. The filter object is a child of the
 * window and so lives as long as it does.
 */
#include "ui/widgets/dialog_keys.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

namespace sentrel {

namespace {

// Sees the keys that no control of the window took.
class DialogKeys : public QObject
{
public:
    DialogKeys(QWidget &window, QPushButton *defaultButton, QPushButton *cancelButton)
        : QObject(&window), m_window(window), m_default(defaultButton), m_cancel(cancelButton)
    {
        window.installEventFilter(this);
        if (defaultButton)
            defaultButton->setDefault(true);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != &m_window || event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        // Enter on the numeric keypad carries the keypad modifier and still counts as plain;
        // Shift+Return does not and goes on to the window.
        const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        if (!plain)
            return false;
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // The key is consumed even when no button can be pressed, so the window's own key
            // handling does not act on it as well.
            press(focusedButton() ? focusedButton() : m_default.data());
            return true;
        case Qt::Key_Escape:
            press(m_cancel);
            return true;
        default:
            return false;
        }
    }

private:
    QPushButton *focusedButton() const
    {
        auto *button = qobject_cast<QPushButton *>(m_window.focusWidget());
        return button && button->window() == &m_window ? button : nullptr;
    }

    static void press(QPushButton *button)
    {
        if (button && button->isVisible() && button->isEnabled())
            button->click();
    }

    QWidget &m_window;
    // These turn null when a button is deleted before the window, and press() then does nothing.
    QPointer<QPushButton> m_default;
    QPointer<QPushButton> m_cancel;
};

} // namespace

void giveDialogKeys(QWidget &window, QPushButton *defaultButton, QPushButton *cancelButton)
{
    new DialogKeys(window, defaultButton, cancelButton);
}

} // namespace sentrel
