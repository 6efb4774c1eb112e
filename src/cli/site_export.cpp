#include "cli/site_export.h"

#include "cli/import_rows.h"
#include "store/store.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace sentrel::cli {

namespace {

const QStringList columns{QStringLiteral("idSite"), QStringLiteral("url"), QStringLiteral("method"),
    QStringLiteral("active"), QStringLiteral("interval"), QStringLiteral("compareMode"),
    QStringLiteral("comparePattern"), QStringLiteral("compareTrim"), QStringLiteral("downAfter"),
    QStringLiteral("alertRecovery"), QStringLiteral("alertRepeat"), QStringLiteral("tags"),
    QStringLiteral("postVars"), QStringLiteral("hasPassword")};

QString flag(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// A CSV field, quoted where it must be (RFC 4180).
QString csvField(const QString &value)
{
    if (!value.contains(u',') && !value.contains(u'"') && !value.contains(u'\n')
        && !value.contains(u'\r') && value.trimmed() == value)
        return value;
    return QLatin1Char('"') + QString(value).replace(u'"', QStringLiteral("\"\""))
        + QLatin1Char('"');
}

} // namespace

QByteArray exportCsv(m &store)
{
    const QList<qint16> withPasswordList = store.sitesWithPassword();
    const QSet<qint16> withPassword(withPasswordList.begin(), withPasswordList.end());
    QString out = columns.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    for (const Site &site : store.sites()) {
        const QStringList fields{QString::number(site.id), site.url, site.method, flag(site.active),
            QString::number(site.interval), compareModeName(site.compare.mode),
            site.compare.pattern, flag(site.compare.trim), QString::number(site.downAfter),
            flag(site.alertRecovery), QString::number(site.alertRepeat), site.tags,
            formEncoded(store.postVars(site.id)), flag(withPassword.contains(site.id))};
        QStringList quoted;
        for (const QString &field : fields)
            quoted.append(csvField(field));
        out += quoted.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    }
    return out.toUtf8();
}

QByteArray exportJson(m &store)
{
    const QList<qint16> withPasswordList = store.sitesWithPassword();
    const QSet<qint16> withPassword(withPasswordList.begin(), withPasswordList.end());
    QJsonArray sites;
    for (const Site &site : store.sites()) {
        QJsonArray vars;
        for (const PostVar &var : store.postVars(site.id))
            vars.append(QJsonObject{
                {QStringLiteral("name"), var.name}, {QStringLiteral("value"), var.value}});
        sites.append(QJsonObject{{QStringLiteral("idSite"), site.id},
            {QStringLiteral("url"), site.url}, {QStringLiteral("method"), site.method},
            {QStringLiteral("active"), site.active}, {QStringLiteral("interval"), site.interval},
            {QStringLiteral("compareMode"), compareModeName(site.compare.mode)},
            {QStringLiteral("comparePattern"), site.compare.pattern},
            {QStringLiteral("compareTrim"), site.compare.trim},
            {QStringLiteral("downAfter"), site.downAfter},
            {QStringLiteral("alertRecovery"), site.alertRecovery},
            {QStringLiteral("alertRepeat"), site.alertRepeat}, {QStringLiteral("tags"), site.tags},
            {QStringLiteral("postVars"), vars},
            {QStringLiteral("hasPassword"), withPassword.contains(site.id)}});
    }
    return QJsonDocument(sites).toJson(QJsonDocument::Indented);
}

QByteArray exportFor(const QString &fileName, m &store)
{
    return QFileInfo(fileName).suffix().compare(u"json", Qt::CaseInsensitive) == 0
        ? exportJson(store)
        : exportCsv(store);
}

bool isExportName(const QString &fileName)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    return fileName == u"-" || suffix == u"csv" || suffix == u"json";
}

} // namespace sentrel::cli
