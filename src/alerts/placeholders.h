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
    QString reason; // why the site is down: the failure text or the compare rule's reason
};

// Fills every "~date~", "~url~", "~idsite~", "~email~", "~localhostname~",
// "~localip~" and "~reason~"; with shortForms also "~1~" to "~6~" for the
// first six values. Matching is case-sensitive, and the text is read once
// from the start: what a value brings in is never filled again. The date is
// asked for afresh at each date placeholder.
QString fillPlaceholders(const QString &text, const AlertValues &values, bool shortForms,
    const std::function<QString()> &dateNow);

} // namespace sentrel
