#pragma once

#include <QStringList>

namespace sentrel {

// A list of names that stays readable however many there are: the first
// `shown` names, each cut to maxNameLength characters, then "and N more" for
// the rest. The tray's tooltip and the notices name sites this way.
inline constexpr int shownNames = 10;
inline constexpr qsizetype maxNameLength = 100;
QStringList shortList(const QStringList &names, int shown = shownNames);

} // namespace sentrel
