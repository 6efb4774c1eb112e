#pragma once

#include <QString>

namespace sentrel {

class SqliteConnection;

namespace schema {

// The date-time a new site starts with: long past, so a new site is due at once.
inline constexpr const char *neverChecked = "2000-01-01 00:00:00";

// Creates every missing table; the settings row is made only together with a new
// settings table, so a database whose row was removed keeps answering "no row".
void ensure(SqliteConnection &connection);

// The statements that make the POST variable table and its index, also used when
// the variables are renumbered.
QString createPostVarsTable(const QString &tableName);
QString createPostVarsIndex(const QString &tableName);

} // namespace schema
} // namespace sentrel
