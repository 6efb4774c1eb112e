#pragma once

#include <QColor>

namespace sentrel {

// Black or white, whichever has the higher contrast ratio (as WCAG 2 reckons
// it) on the background: the text colour of a coloured cell.
QColor readableTextOn(const QColor &background);

} // namespace sentrel
