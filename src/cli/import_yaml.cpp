// YAML, as urlwatch keeps its jobs: a list of jobs, or one job per document.
// A job's url, name (a tag), method, data (form data: the POST variables)
// and max_tries (failed checks before down); its other keys are named as not
// imported.
#include "cli/import_rows.h"

#include <yaml-cpp/yaml.h>

#include <string>

namespace sentrel::cli {

namespace {

QString textOf(const YAML::Node &node)
{
    return node.IsScalar() ? QString::fromStdString(node.Scalar()) : QString();
}

ImportRow rowOfJob(const YAML::Node &job, ImportRows &rows)
{
    ImportRow row;
    row.line = job.Mark().line + 1;
    if (!job.IsMap()) {
        row.bad = QStringLiteral("the job is not a set of keys and values");
        return row;
    }
    for (const auto &entry : job) {
        const QString key = textOf(entry.first);
        const YAML::Node &value = entry.second;
        if (key == u"url") {
            row.url = textOf(value).trimmed();
        } else if (key == u"name") {
            // A tag: the name without the commas that part tags.
            const QString name = textOf(value).simplified().replace(u',', u' ').simplified();
            if (!name.isEmpty())
                row.tags = name;
        } else if (key == u"method") {
            setImportField(row, QStringLiteral("method"), textOf(value));
        } else if (key == u"max_tries") {
            setImportField(row, QStringLiteral("max_tries"), textOf(value));
        } else if (key == u"data") {
            if (value.IsMap()) {
                for (const auto &field : value)
                    row.postVars.append({0, textOf(field.first), textOf(field.second)});
            } else {
                row.postVars = formDecoded(textOf(value));
            }
            if (!row.method)
                row.method = QStringLiteral("post"); // form data goes out as a POST
        } else {
            noteOnce(rows, QStringLiteral("key \"%1\" is not imported").arg(key.left(80)));
        }
    }
    if (row.url.isEmpty() && row.bad.isEmpty())
        row.bad = QStringLiteral("the job has no url");
    return row;
}

} // namespace

ImportRows readYaml(const QByteArray &content)
{
    ImportRows rows;
    std::vector<YAML::Node> documents;
    try {
        documents = YAML::LoadAll(content.toStdString());
    } catch (const YAML::Exception &failure) {
        return {QStringLiteral("the file is no valid YAML: %1 (line %2)")
                    .arg(QString::fromStdString(failure.msg))
                    .arg(failure.mark.line + 1),
            {}, {}};
    }
    try {
        for (const YAML::Node &document : documents) {
            if (document.IsNull())
                continue;
            YAML::Node jobs = document;
            // Gatus keeps its checks under "endpoints".
            if (document.IsMap() && !document["url"] && document["endpoints"]
                && document["endpoints"].IsSequence())
                jobs = document["endpoints"];
            if (jobs.IsMap()) {
                if (tooManyEntries(rows))
                    return rows;
                rows.rows.append(rowOfJob(jobs, rows));
            } else if (jobs.IsSequence()) {
                for (const YAML::Node &job : jobs) {
                    if (tooManyEntries(rows))
                        return rows;
                    rows.rows.append(rowOfJob(job, rows));
                }
            } else {
                return {QStringLiteral("the file holds no list of jobs"), {}, {}};
            }
        }
    } catch (const YAML::Exception &failure) {
        return {QStringLiteral("the file is no valid YAML: %1")
                    .arg(QString::fromStdString(failure.msg)),
            {}, {}};
    }
    return rows;
}

} // namespace sentrel::cli
