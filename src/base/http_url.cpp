/*
 * Parses an address strictly and maps what is wrong with it to one of two short reasons.
 */
#include "base/http_url.h"

#include <QUrl>

namespace sentrel {

QString httpUrlProblem(const QString &url)
{
    const QUrl parsed(url, QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    // Judged before the host, so ftp:x is refused for its scheme.
    if (parsed.isValid() && !scheme.isEmpty() && scheme != u"http" && scheme != u"https")
        return QStringLiteral("not http or https");
    if (!parsed.isValid() || scheme.isEmpty() || parsed.host().isEmpty() || url.contains(u' ')
        || url.contains(u'\t'))
        return QStringLiteral("not a valid URL");
    return QString();
}

} // namespace sentrel
