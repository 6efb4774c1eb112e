/*
 * Builds the command line's one-line texts, turning line breaks in reasons into spaces.
 */
#include "cli/state_line.h"

#include "engine/alert_policy.h"

namespace sentrel::cli {

QString oneLine(QString text)
{
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

QString stateLine(qint16 idSite, const QString &url, SiteCondition condition, const QString &failure)
{
    const QString line = QLatin1String(siteStateOf(condition).word) + QLatin1Char(' ')
        + QString::number(idSite) + QLatin1Char(' ') + url;
    // Failing and Down go on to failureReason even with an empty failure, so they still get a
    // reason; other states then end after the address.
    const bool failed = condition == SiteCondition::Failing || condition == SiteCondition::Down;
    if (failure.isEmpty() && !failed)
        return line;
    return line + QLatin1Char(' ') + oneLine(failureReason(failure));
}

} // namespace sentrel::cli
