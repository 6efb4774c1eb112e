/*
 * Builds the product's page addresses by appending a path to one root, which is read from
 * sentrel.ini on each call.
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
    if (!configured.isEmpty())
        return configured.endsWith(QLatin1Char('/')) ? configured.chopped(1) : configured;
    return QUrl::fromLocalFile(QDir(programDirectory).absolutePath()).toString();
}

QString homePageUrl(const QString &programDirectory)
{
    return productSiteRoot(programDirectory) + QStringLiteral("/coding");
}

QString publicHomePageUrl(const QString &programDirectory)
{
    const QString root = productSiteRoot(programDirectory);
    // A root written without a scheme, such as "example.org", has an empty one here and gives way
    // to publicSiteRoot.
    const QString scheme = QUrl(root).scheme().toLower();
    const bool onTheWeb = scheme == QLatin1String("https") || scheme == QLatin1String("http");
    return (onTheWeb ? root : publicSiteRoot) + QStringLiteral("/coding");
}

} // namespace sentrel
