/*
 * Prepares a site's text for the metrics: one function escapes a label value, the other cuts the
 * login out of an address.
 */
#include "metrics/label_text.h"

namespace sentrel::metrics {

QByteArray escapedLabelValue(const QString &value)
{
    const QByteArray utf8 = value.toUtf8();
    QByteArray escaped;
    escaped.reserve(utf8.size());
    // Going byte by byte cannot split a character, since UTF-8's multi-byte sequences hold no
    // ASCII bytes.
    for (const char c : utf8) {
        switch (c) {
        case '\\':
            escaped += "\\\\";
            break;
        case '"':
            escaped += "\\\"";
            break;
        case '\n':
            escaped += "\\n";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

QString publicUrl(const QString &url)
{
    // The authority runs from "//" to the first "/", "?" or "#"; its user
    // information ends at its last "@".
    const qsizetype scheme = url.indexOf(QLatin1String("://"));
    if (scheme < 0)
        return url;
    const qsizetype start = scheme + 3;
    qsizetype end = start;
    while (end < url.size() && url[end] != u'/' && url[end] != u'?' && url[end] != u'#')
        ++end;
    const qsizetype at = url.lastIndexOf(u'@', end - 1);
    if (at < start)
        return url;
    return url.left(start) + url.mid(at + 1);
}

} // namespace sentrel::metrics
