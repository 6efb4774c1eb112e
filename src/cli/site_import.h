#pragma once

#include "cli/import_rows.h"
#include "store/site_record.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace sentrel {
class m;
}

namespace sentrel::cli {

// What an import will do with each entry of its file: add it as a new site,
// skip it (already in the list with the same method, not http or https, not
// a valid URL, beyond the store's limit) or pass it over as broken.
struct ImportStep
{
    enum class Kind { Add, Skip, Bad };
    Kind kind = Kind::Add;
    int line = 0;
    QString url;
    QString reason; // for Skip and Bad
    Site site; // for Add: the new site as it will be saved (its id given then)
    QList<PostVar> postVars;
};

struct ImportPlan
{
    QString error; // the file could not be read: nothing is imported
    QList<ImportStep> steps;
    QStringList notes; // what of the file is not imported, each named once
    int added() const;
    int skipped() const; // skipped and broken entries
    // One line per entry ("ADD <url>", "SKIP <url>: <reason>", "BAD <line>:
    // <reason>"), then "<n> added, <m> skipped".
    QStringList lines() const;
    QString summary() const;
};

// The plan for the file's entries against the sites the store holds now.
ImportPlan planImport(const ImportRows &rows, m &store);
ImportPlan planImportFile(const QString &path, m &store);

// Adds the plan's new sites and their POST variables in one transaction:
// all of them, or, when anything fails, none (the failure reaches the caller).
// Answers the ids given, in the plan's order.
QList<qint16> applyImport(const ImportPlan &plan, m &store);

} // namespace sentrel::cli
