#pragma once

#include "store/store_error.h"
#include "ui/widgets/message_box.h"

#include <QString>

#include <exception>
#include <utility>

namespace sentrel {

// Runs one action of a window's control. No exception may leave an event
// handler, so a store or file failure ends the action and is shown in a
// message box instead.
template <typename Action> void guardAction(QWidget *parent, Action &&action)
{
    try {
        std::forward<Action>(action)();
    } catch (const StoreError &error) {
        MessageBox::information(parent, error.message());
    } catch (const std::exception &error) {
        MessageBox::information(parent, QString::fromUtf8(error.what()));
    }
}

} // namespace sentrel
