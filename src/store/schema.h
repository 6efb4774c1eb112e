#pragma once

#include <QString>

#include <vector>

namespace sentrel {

class SqliteConnection;

namespace schema {

// The date-time a new site starts with: long past, so a new site is due at once.
inline constexpr const char *neverChecked = "2000-01-01 00:00:00";

// A column a later version of the schema adds to a table, with its type and
// the default every existing row takes ("INTEGER NOT NULL DEFAULT 0").
struct AddedColumn
{
    const char *table;
    const char *column;
    const char *definition;
};
// One version of the schema after the first: the columns it adds.
using Step = std::vector<AddedColumn>;

// Creates every missing table and brings the database to the latest version.
// The settings row is made only together with a new settings table, so a
// database whose row was removed keeps answering "no row".
void ensure(SqliteConnection &connection);

// The steps after the first version, in order; the version is their count.
const std::vector<Step> &steps();
// The database's version (PRAGMA user_version): 0 for the first one.
int version(SqliteConnection &connection);
// Runs each step past the database's version, each in one transaction that
// also records the new version. A column that is there already is kept.
void upgrade(SqliteConnection &connection, const std::vector<Step> &steps);

// Makes the index or trigger name by createSql (written as SQLite keeps it:
// no "IF NOT EXISTS", single blanks after its first words), first dropping
// one of that name that was made by another statement.
void replaceWhenChanged(
    SqliteConnection &connection, const char *type, const char *name, const QString &createSql);

// The statements that make the POST variable table and its index, also used when
// the variables are renumbered.
QString createPostVarsTable(const QString &tableName);
QString createPostVarsIndex(const QString &tableName);

} // namespace schema
} // namespace sentrel
