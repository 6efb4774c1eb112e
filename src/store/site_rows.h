#pragma once

#include "store/site_record.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

namespace sentrel {

class PasswordProtector;
class SqliteConnection;
class SqliteStatement;

// A row of the sites table as a Site: the one place that says which column
// holds which field, shared by the site table and the site arrays.
namespace site_rows {

// The fields of a site array, first in every row a select below answers.
inline constexpr int arrayColumnCount = 13;

// The statement that selects the site rows a Site is read from, with the
// condition and order that follow it.
QString select(const QString &conditionAndOrder);
// The same rows with only the site array's thirteen fields.
QString selectArrayFields(const QString &conditionAndOrder);
// The condition and order of the due active sites (mode 0: the time now is
// its one parameter) or of every active one (1).
QString dueCondition(qint16 mode);
// The statement of the due sites (mode 0 at nowUtc) or every active one (1),
// with every column of a Site or the site array's thirteen.
SqliteStatement prepareDue(
    SqliteConnection &connection, bool arrayFields, qint16 mode, const QDateTime &nowUtc);

// The site on the current row of a select above; the password in the clear.
Site read(const SqliteStatement &row, const PasswordProtector &protector);
QList<Site> readAll(SqliteStatement &statement, const PasswordProtector &protector);

// A UTC time as a bound value in the stored form; null when invalid.
QVariant storedUtc(const QDateTime &utc);

} // namespace site_rows
} // namespace sentrel
