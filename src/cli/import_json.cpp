// JSON as Sentrel exports it: a list of sites, each with the export's keys
// and its POST variables as a list of names and values.
#include "cli/import_rows.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace sentrel::cli {

namespace {

// Turns a JSON value into the text a CSV cell would hold, so that setImportField checks both
// alike. A null, a list or an object gives an empty text.
QString textOf(const QJsonValue &value)
{
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // Seventeen digits keep whole numbers free of an exponent: 3600000 stays "3600000", where the
    // default six digits would give "3.6e+06", which toInt refuses.
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', 17);
    return value.toString();
}

} // namespace

ImportRows readJson(const QByteArray &content)
{
    QJsonParseError failure;
    const QJsonDocument document = QJsonDocument::fromJson(content, &failure);
    if (failure.error != QJsonParseError::NoError)
        return {QStringLiteral("the file is no valid JSON: %1 (at byte %2)")
                    .arg(failure.errorString())
                    .arg(failure.offset),
            {}, {}};
    if (!document.isArray())
        return {QStringLiteral("the file holds no list of sites"), {}, {}};
    ImportRows rows;
    int place = 0;
    for (const QJsonValue &entry : document.array()) {
        if (tooManyEntries(rows))
            return rows;
        ImportRow row;
        // Counted before the entry is looked at, so a broken entry takes a place too and the
        // numbers match the list.
        row.line = ++place;
        if (!entry.isObject()) {
            row.bad = QStringLiteral("the entry is no site");
            rows.rows.append(std::move(row));
            continue;
        }
        const QJsonObject site = entry.toObject();
        for (auto field = site.begin(); field != site.end(); ++field) {
            const QString key = field.key();
            // A list must be caught here: textOf would make it an empty text, and setImportField
            // would accept that and leave no variables. A string under this key goes on to
            // setImportField and is read as a form body.
            if (key.compare(u"postVars", Qt::CaseInsensitive) == 0 && field->isArray()) {
                for (const QJsonValue &var : field->toArray())
                    row.postVars.append({0, var[u"name"].toString(), var[u"value"].toString()});
            } else if (isExportOnlyField(key)) {
                // Ids are given anew; a password never travels.
            } else if (!setImportField(row, key, textOf(*field))) {
                noteOnce(rows, QStringLiteral("key \"%1\" is not imported").arg(key.left(80)));
            }
        }
        // A url that is null or an object also ends up here, since textOf made it empty.
        if (row.url.isEmpty() && row.bad.isEmpty())
            row.bad = QStringLiteral("no url");
        rows.rows.append(std::move(row));
    }
    return rows;
}

} // namespace sentrel::cli
