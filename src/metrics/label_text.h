#pragma once

#include <QByteArray>
#include <QString>

namespace sentrel::metrics {

// A label value as both exposition formats write it between its double
// quotes, in UTF-8: backslash, double quote and line feed escaped.
QByteArray escapedLabelValue(const QString &value);

// A site's address as the metrics and the target list show it: without the
// user name and password an address may carry ("https://user:pw@host/" gives
// "https://host/"); anything else as written.
QString publicUrl(const QString &url);

} // namespace sentrel::metrics
