#pragma once

#include "base/site_state.h"

#include <QColor>

namespace sentrel {

// A colour held as red | green << 8 | blue << 16, as the site states keep theirs.
inline QColor colourOf(quint32 rgb)
{
    return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}

inline QColor colourOf(SiteCondition condition)
{
    return colourOf(siteStateOf(condition).colour);
}

} // namespace sentrel
