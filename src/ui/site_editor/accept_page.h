#pragma once

#include <QString>

#include <optional>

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

} // namespace sentrel
