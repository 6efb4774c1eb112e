#pragma once

#include <QObject>
#include <QString>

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

} // namespace sentrel
