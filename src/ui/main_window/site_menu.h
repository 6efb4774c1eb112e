#pragma once

#include <QList>
#include <QtGlobal>

class QAction;
class QPoint;
class QTableView;

namespace sentrel {

class m;

// The site grid's context menu "siteMenu" at at: the actions on the rows
// selected, then "Accept This Page" for the site idSite of the row pressed. A
// popup: the event loop and the checks go on meanwhile.
void popUpSiteMenu(
    QTableView &grid, m &store, qint16 idSite, const QList<QAction *> &actions, const QPoint &at);

} // namespace sentrel
