#pragma once

#include "engine/mute.h"

#include <QList>
#include <QtGlobal>

#include <functional>

class QAction;
class QPoint;
class QTableView;

namespace sentrel {

class m;

// What the menu's snooze entries ask for, for the rows selected.
struct SnoozeHandlers
{
    std::function<void(mute::Choice)> snooze;
    std::function<void()> resume;
};

// The site grid's context menu "siteMenu" at at: the actions on the rows
// selected, then "Accept This Page" for the site idSite of the row pressed,
// then "Snooze alerts for 1 hour", "... until tomorrow 08:00", "... until I
// resume" and "Resume alerts" for the rows selected. A popup: the event loop
// and the checks go on meanwhile.
void popUpSiteMenu(QTableView &grid, m &store, qint16 idSite, const QList<QAction *> &actions,
    const QPoint &at, const SnoozeHandlers &snoozes);

} // namespace sentrel
