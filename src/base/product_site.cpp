/*
 * Builds the product's web addresses from a setting in the program directory, falling back on that
 * directory itself as a file: URL.
 */
#include "base/product_site.h"

#include <QDir>
#include <QSettings>
#include <QUrl>

namespace sentrel {

QString productSiteRoot(const QString &programDirectory)
{
    const QSettings ini(
        QDir(programDirectory).filePath(QStringLiteral("sentrel.ini")), QSettings::IniFormat);
    const QString configured = ini.value(QStringLiteral("productSiteRoot")).toString().trimmed();
    // One trailing slash is cut because homePageUrl appends a path that starts with one.
    if (!configured.isEmpty())
        return configured.endsWith(QLatin1Char('/')) ? configured.chopped(1) : configured;
    return QUrl::fromLocalFile(QDir(programDirectory).absolutePath()).toString();
}

QString homePageUrl(const QString &programDirectory)
{
    return productSiteRoot(programDirectory) + QStringLiteral("/coding");
}

} // namespace sentrel
