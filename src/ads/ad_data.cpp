/*
 * Turns the downloaded advertisement text into pictures, links and a settings text.
 * adsDirectoryUrl gives the prefix that parseAdData puts before each picture name, adIntervalOf
 * reads the rotation time out of the settings text, and isWebLink judges a link. No state is kept
 * between calls.
 */
#include "ads/ad_data.h"

#include "base/product_site.h"

#include <QStringList>
#include <QUrl>

namespace sentrel {

namespace {

constexpr qint16 defaultAdInterval = 10;

// Blanks are spaces and tabs; a bare line feed inside a line stays.
QString trimBlanks(const QString &text)
{
    auto isBlank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text.at(begin)))
        ++begin;
    while (end > begin && isBlank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

} // namespace

QString adsDirectoryUrl(const QString &programDirectory)
{
    return productSiteRoot(programDirectory) + QStringLiteral("/coding/sentrel/ads/");
}

AdList parseAdData(const QString &text, const QString &adsDirectory)
{
    AdList list;
    QString settings;
    for (const QString &line : text.split(QStringLiteral("\r\n"))) {
        if (line.startsWith(QLatin1Char('$'))) {
            settings = line.mid(1);
        } else if (line.startsWith(QLatin1Char('#'))) {
            const QStringList fields = line.mid(1).split(QLatin1Char(','));
            if (fields.size() < 2)
                return AdList();
            list.entries.append(
                {adsDirectory + trimBlanks(fields.at(0)), trimBlanks(fields.at(1))});
        }
    }
    // A bare "$" as the last settings line leaves this text empty, and the default settings then
    // stay.
    if (!settings.isEmpty())
        list.settings = settings;
    return list;
}

qint16 adIntervalOf(const QString &settings)
{
    bool isNumber = false;
    // toShort also fails outside the 16-bit range, so "40000,0" gives 10, as an empty text does,
    // while "15,0" gives 15.
    const qint16 seconds = settings.section(QLatin1Char(','), 0, 0).trimmed().toShort(&isNumber);
    return isNumber ? seconds : defaultAdInterval;
}

bool isWebLink(const QString &link)
{
    const QUrl url(link, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // A relative link such as "page.html" has neither scheme nor host and is refused.
    return url.isValid() && !url.host().isEmpty()
        && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

} // namespace sentrel
