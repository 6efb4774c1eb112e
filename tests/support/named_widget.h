#pragma once

#include <QObject>
#include <QString>
#include <QWidget>

#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace sentrel::test {

// The object under root whose objectName is this control name, or null.
template <typename T> T *named(const QObject *root, const char *name)
{
    return root ? root->findChild<T *>(QString::fromLatin1(name)) : nullptr;
}

// The control of this window (not of a window it opened) with this control
// name; a timer is a control too. A window without it fails the test that
// asks, with the name.
template <typename T = QWidget> T *control(const QWidget *window, const char *name)
{
    if (window) {
        for (T *found : window->findChildren<T *>(QString::fromLatin1(name))) {
            if constexpr (std::is_base_of_v<QWidget, T>) {
                if (found->window() != window)
                    continue;
            }
            return found;
        }
    }
    throw std::runtime_error(std::string("no control named ") + name);
}

template <typename T, typename Window>
T *control(const std::unique_ptr<Window> &window, const char *name)
{
    return control<T>(window.get(), name);
}

// The newest window of type T opened from parent that has not been destroyed
// yet (it may be hidden, or closed and about to go), or null.
template <typename T> T *newestWindow(const QObject *parent)
{
    const QList<T *> windows = parent->findChildren<T *>(Qt::FindDirectChildrenOnly);
    return windows.isEmpty() ? nullptr : windows.constLast();
}

} // namespace sentrel::test
