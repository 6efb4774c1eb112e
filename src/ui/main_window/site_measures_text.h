#pragma once

#include "store/site_record.h"

#include <QColor>
#include <QString>

#include <optional>


namespace sentrel {

// The colour of a Time Of Last Test cell whose site's certificate runs out soon.
inline const QColor certificateAmber{0xff, 0xbf, 0x40};

// The grid's tooltip for a site's row: the last check's status code, response
// time and the days left on its certificate.
QString siteMeasuresToolTip(const Site &record);

} // namespace sentrel
