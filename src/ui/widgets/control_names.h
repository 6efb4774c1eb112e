#pragma once

#include <QObject>
#include <QString>
#include <QWidget>

#include <initializer_list>
#include <utility>

namespace sentrel {

// Gives each control its control name as its objectName, by which tests and
// accessibility tools find it.
inline void nameControls(std::initializer_list<std::pair<QObject *, const char *>> controls)
{
    for (const auto &[control, name] : controls)
        control->setObjectName(QLatin1String(name));
}

// What a screen reader says of a control: its name, and what it does.
struct ControlDescription
{
    QWidget *control;
    const char *name;
    const char *description;
};

inline void describeControls(std::initializer_list<ControlDescription> controls)
{
    for (const ControlDescription &d : controls) {
        d.control->setAccessibleName(QString::fromUtf8(d.name));
        d.control->setAccessibleDescription(QString::fromUtf8(d.description));
    }
}

} // namespace sentrel
