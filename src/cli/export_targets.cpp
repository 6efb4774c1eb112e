/*
 * Turns sites into JSON target groups for Prometheus and writes them out. exportTargets fetches
 * the sites from the store, has fileSdTargets build the whole text in memory, then sends it to
 * standard output or a file, answering with an error text that is empty on success.
 */
#include "cli/export_targets.h"

#include "metrics/label_text.h"
#include "store/store.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace sentrel::cli {

QByteArray fileSdTargets(const QList<Site> &sites)
{
    QJsonArray groups;
    for (const Site &site : sites) {
        if (site.url.isEmpty())
            continue;
        // Each site gets a group of its own, because labels apply to every target in a group. The
        // id is written as a string, as label values must be.
        groups.append(QJsonObject{
            {QStringLiteral("targets"), QJsonArray{metrics::publicUrl(site.url)}},
            {QStringLiteral("labels"),
                QJsonObject{{QStringLiteral("sentrel_site"), QString::number(site.id)}}}});
    }
    return QJsonDocument(groups).toJson(QJsonDocument::Indented);
}

QString exportTargets(m &store, const QString &path)
{
    const QByteArray text = fileSdTargets(store.dueSites(1));
    if (path == QLatin1String("-")) {
        QFile out;
        if (!out.open(stdout, QIODevice::WriteOnly) || out.write(text) != text.size()
            || !out.flush())
            return out.errorString();
        return {};
    }
    // Tested before the file is opened, so that a mistyped path cannot replace the store's own
    // files.
    if (store.isStoreFile(path))
        return QStringLiteral("%1 is Sentrel's data.").arg(path);
    // QSaveFile writes to a temporary file and puts it in place on commit(), so a failed write
    // leaves an earlier list untouched.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
        return file.errorString();
    return {};
}

} // namespace sentrel::cli
