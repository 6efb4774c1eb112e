#pragma once

#include <QtGlobal>

class QPoint;
class QTableWidget;

namespace sentrel {

class m;

// The site grid's context menu "siteMenu" at at, with "Accept This Page" for
// the site idSite. A popup: the event loop and the checks go on meanwhile.
void popUpSiteMenu(QTableWidget &grid, m &store, qint16 idSite, const QPoint &at);

} // namespace sentrel
