#pragma once

#include <QString>

#include <optional>

class QTableWidget;
class QWidget;

namespace sentrel {

class m;

// "Accept This Page": when a page changed for a good reason, the page the last
// check of a site fetched becomes its reference text in one step, after the
// user's yes. Answers the page accepted; nothing when no check has fetched a
// page yet, the last check got none, or the user said no (each said in a box).
std::optional<QString> acceptLastPage(QWidget *parent, m &store, qint16 idSite);

// What "Accept This Page" asks before it replaces the reference text.
QString acceptPageQuestion();

// Gives the site grid (its first column holding the site ids) a context menu
// "siteMenu" with "Accept This Page" for the site of the row pressed.
void addAcceptPageMenu(QTableWidget &grid, m &store);

} // namespace sentrel
