#pragma once

#include <QString>

#include <functional>

namespace sentrel {

// The values an alert fills into its templates.
struct AlertValues
{
    QString url;
    QString idSite;
    QString email;
    QString localHostName;
    QString localIp;
};

// Replaces, in this order and each on the result of the one before, every
// "~date~", "~url~", "~idsite~", "~email~", "~localhostname~" and "~localip~";
// with shortForms also "~1~" to "~6~" for the same values. Matching is
// case-sensitive. The date is asked for afresh at each date placeholder.
QString fillPlaceholders(QString text, const AlertValues &values, bool shortForms,
    const std::function<QString()> &dateNow);

} // namespace sentrel
