/*
 * Fills a template by successive replacements in one string, so a value is itself searched for the
 * placeholders that come later: a url containing "~email~" gets the address put in.
 */
#include "alerts/placeholders.h"

namespace sentrel {

QString fillPlaceholders(QString text, const AlertValues &values, bool shortForms,
    const std::function<QString()> &dateNow)
{
    // dateNow runs even when the text has no date placeholder, so it must hold a callable
    // function. All "~date~" in a text share this one result.
    text.replace(QStringLiteral("~date~"), dateNow());
    text.replace(QStringLiteral("~url~"), values.url);
    text.replace(QStringLiteral("~idsite~"), values.idSite);
    text.replace(QStringLiteral("~email~"), values.email);
    text.replace(QStringLiteral("~localhostname~"), values.localHostName);
    text.replace(QStringLiteral("~localip~"), values.localIp);
    if (shortForms) {
        text.replace(QStringLiteral("~1~"), dateNow());
        text.replace(QStringLiteral("~2~"), values.url);
        text.replace(QStringLiteral("~3~"), values.idSite);
        text.replace(QStringLiteral("~4~"), values.email);
        text.replace(QStringLiteral("~5~"), values.localHostName);
        text.replace(QStringLiteral("~6~"), values.localIp);
    }
    return text;
}

} // namespace sentrel
