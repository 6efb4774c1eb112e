#pragma once

#include <QLabel>
#include <QString>
#include <QWidget>

namespace sentrel {

// A label that names its box: its buddy, and the box's name for a screen
// reader too (a list takes no name from a buddy).
inline QLabel *buddyLabel(const QString &text, QWidget *box)
{
    auto *label = new QLabel(text);
    label->setBuddy(box);
    box->setAccessibleName(text);
    return label;
}

} // namespace sentrel
