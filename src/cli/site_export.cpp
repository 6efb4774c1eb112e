/*
 * Writes the store's sites out as CSV or JSON. Both formats start from the same list of JSON
 * objects, which exportedSites builds from the store. The JSON export serializes that list as it
 * is, while the CSV export looks up each name of columns in every object and turns the value into
 * text. A new field therefore has to be added both to columns and to the object, under the same
 * name: a name found only in columns gives an empty CSV field without any error.
 */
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

// The fields of an exported site, in the order of the CSV columns.
const QStringList columns{QStringLiteral("idSite"), QStringLiteral("url"), QStringLiteral("method"),
    QStringLiteral("active"), QStringLiteral("interval"), QStringLiteral("compareMode"),
    QStringLiteral("comparePattern"), QStringLiteral("compareTrim"), QStringLiteral("downAfter"),
    QStringLiteral("alertRecovery"), QStringLiteral("alertRepeat"), QStringLiteral("tags"),
    QStringLiteral("upAfter"), QStringLiteral("slowAfterMs"), QStringLiteral("alertSlow"),
    QStringLiteral("authKind"), QStringLiteral("clientCert"), QStringLiteral("timeoutSeconds"),
    QStringLiteral("followRedirects"), QStringLiteral("expectStatus"), QStringLiteral("useProxy"),
    QStringLiteral("trustedCert"), QStringLiteral("postVars"), QStringLiteral("hasPassword"),
    QStringLiteral("hasClientCertPassWord")};

QSet<qint16> idSet(const QList<qint16> &ids)
{
    return QSet<qint16>(ids.begin(), ids.end());
}

// Every site with the fields of columns; the POST variables as a list of
// names and values.
QList<QJsonObject> exportedSites(m &store)
{
    // Only the ids of the sites with a saved secret are read, once for the whole export; each
    // object then gets a plain true or false from a set lookup.
    const QSet<qint16> withPassword = idSet(store.sitesWithPassword());
    const QSet<qint16> withPassphrase = idSet(store.sitesWithClientCertPassWord());
    QList<QJsonObject> sites;
    for (const Site &site : store.sites()) {
        QJsonArray vars;
        for (const PostVar &var : store.postVars(site.id))
            vars.append(QJsonObject{
                {QStringLiteral("name"), var.name}, {QStringLiteral("value"), var.value}});
        const SiteRequest &request = *site.request;
        sites.append(QJsonObject{{QStringLiteral("idSite"), site.id},
            {QStringLiteral("url"), site.url}, {QStringLiteral("method"), site.method},
            {QStringLiteral("active"), site.active}, {QStringLiteral("interval"), site.interval},
            {QStringLiteral("compareMode"), compareModeName(site.compare.mode)},
            {QStringLiteral("comparePattern"), site.compare.pattern},
            {QStringLiteral("compareTrim"), site.compare.trim},
            {QStringLiteral("downAfter"), site.downAfter},
            {QStringLiteral("alertRecovery"), site.alertRecovery},
            {QStringLiteral("alertRepeat"), site.alertRepeat}, {QStringLiteral("tags"), site.tags},
            {QStringLiteral("upAfter"), site.upAfter},
            {QStringLiteral("slowAfterMs"), site.slowAfterMs},
            {QStringLiteral("alertSlow"), site.alertSlow},
            {QStringLiteral("authKind"),
                site.bearer() ? QStringLiteral("bearer") : QStringLiteral("basic")},
            {QStringLiteral("clientCert"), request.clientCert},
            {QStringLiteral("timeoutSeconds"), request.timeoutSeconds},
            {QStringLiteral("followRedirects"), request.followRedirects},
            {QStringLiteral("expectStatus"), request.expectStatus},
            {QStringLiteral("useProxy"), request.useProxy},
            {QStringLiteral("trustedCert"), site.trustedCert}, {QStringLiteral("postVars"), vars},
            {QStringLiteral("hasPassword"), withPassword.contains(site.id)},
            {QStringLiteral("hasClientCertPassWord"), withPassphrase.contains(site.id)}});
    }
    return sites;
}

// A field as CSV writes it: flags as true or false, the POST variables
// form-encoded, and quoted where it must be (RFC 4180).
QString csvField(const QJsonValue &field)
{
    QString value;
    if (field.isBool()) {
        value = field.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    } else if (field.isDouble()) {
        // Suits whole numbers only: a field with a fraction would need its own branch.
        value = QString::number(field.toInteger());
    } else if (field.isArray()) {
        QList<PostVar> vars;
        // Turns the list back into PostVar records so that formEncoded can join them into one
        // field. Their first member stays 0, as the JSON carries just the name and the value.
        for (const QJsonValue &var : field.toArray())
            vars.append({0, var[u"name"].toString(), var[u"value"].toString()});
        value = formEncoded(vars);
    } else {
        value = field.toString();
    }
    // The comparison with the trimmed text also quotes a value that starts or ends with white
    // space, which a reader might otherwise drop.
    if (!value.contains(u',') && !value.contains(u'"') && !value.contains(u'\n')
        && !value.contains(u'\r') && value.trimmed() == value)
        return value;
    // Inner quotes are doubled before the outer pair is added, so say "hi" becomes "say ""hi""".
    return QLatin1Char('"') + value.replace(u'"', QStringLiteral("\"\"")) + QLatin1Char('"');
}

} // namespace

QByteArray exportCsv(m &store)
{
    // The header row is written first, so a store without sites still gives a valid table of one
    // line.
    QString out = columns.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    for (const QJsonObject &site : exportedSites(store)) {
        QStringList fields;
        // Goes by columns and not by the object's own keys, which QJsonObject keeps sorted by
        // name; otherwise the fields would not line up with the header.
        for (const QString &column : columns)
            fields.append(csvField(site.value(column)));
        out += fields.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    }
    return out.toUtf8();
}

QByteArray exportJson(m &store)
{
    QJsonArray sites;
    for (const QJsonObject &site : exportedSites(store))
        sites.append(site);
    return QJsonDocument(sites).toJson(QJsonDocument::Indented);
}

QByteArray exportFor(const QString &fileName, m &store)
{
    // Looks at the text after the last dot, in either case: "sites.old.JSON" gives JSON. Nothing
    // is refused here, so "-" and unknown endings give CSV; isExportName is the check for those.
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
