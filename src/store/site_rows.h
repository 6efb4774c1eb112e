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
// A site's last check as its due time counts from: the stored time, or, when
// that lies in the future (the clock was set back), the time parameter ?2 in
// its place; ?1 is the time now.
QString lastCheckCountedFrom();
// The condition and order of the due active sites (mode 0: the parameters of
// lastCheckCountedFrom) or of every active one (1).
QString dueCondition(qint16 mode);
// The statement of the due sites (mode 0 at nowUtc, a last check in the
// future counted as made at futureFromUtc) or every active one (1), with
// every column of a Site or the site array's thirteen.
SqliteStatement prepareDue(SqliteConnection &connection, bool arrayFields, qint16 mode,
    const QDateTime &nowUtc, const QDateTime &futureFromUtc);

// The site on the current row of a select above; the password in the clear.
Site read(const SqliteStatement &row, const PasswordProtector &protector);
QList<Site> readAll(SqliteStatement &statement, const PasswordProtector &protector);

// A UTC time as a bound value in the stored form; null when invalid.
QVariant storedUtc(const QDateTime &utc);

} // namespace site_rows
} // namespace sentrel
