#pragma once

#include "engine/mute.h"

#include <QtGlobal>

#include <functional>

class QPoint;
class QTableWidget;

namespace sentrel {

class m;

// What the menu's snooze entries ask for, for the chosen sites.
struct SnoozeHandlers
{
    std::function<void(mute::Choice)> snooze;
    std::function<void()> resume;
};

// The site grid's context menu "siteMenu" at at, with "Accept This Page" for
// the site idSite, and "Snooze alerts for 1 hour", "... until tomorrow
// 08:00", "... until I resume" and "Resume alerts" for the chosen sites. A
// popup: the event loop and the checks go on meanwhile.
void popUpSiteMenu(QTableWidget &grid, m &store, qint16 idSite, const QPoint &at,
    const SnoozeHandlers &snoozes);

} // namespace sentrel
