#pragma once

#include "store/sqlite_connection.h"

#include <QString>

namespace sentrel::test {

// Takes an open database back to what a build before maintenance windows,
// dependencies and grouped alerts made (schema version 10): no maintenance
// table, the sites and settings without their columns, the log's index and
// hourly totals' trigger as they were. The log's maintenance column, which
// the period reports read, was there already, never written.
inline void revertToBeforeIncidents(SqliteConnection &connection)
{
    connection.execute(QStringLiteral("DROP TABLE maintenance"));
    connection.execute(QStringLiteral("DROP INDEX log_day"));
    connection.execute(QStringLiteral("DROP TRIGGER log_hours"));
    connection.execute(QStringLiteral("CREATE INDEX log_day ON log (substr(dateStamp, 1, 10),"
                                      " url, status, dateStamp, responseMs)"));
    connection.execute(QStringLiteral(
        "CREATE TRIGGER log_hours AFTER INSERT ON log BEGIN"
        " INSERT INTO logHours (url, hour, checks, up, timed, sumMs)"
        " VALUES (new.url, substr(new.dateStamp, 1, 13), 1, coalesce(new.status <> 0, 0),"
        " new.responseMs IS NOT NULL, coalesce(new.responseMs, 0))"
        " ON CONFLICT (url, hour) DO UPDATE SET checks = checks + 1, up = up + excluded.up,"
        " timed = timed + excluded.timed, sumMs = sumMs + excluded.sumMs; END"));
    for (const char *column : {"dependsOn", "alertNewError", "lastFailure"})
        connection.execute(QStringLiteral("ALTER TABLE sites DROP COLUMN ") + QLatin1String(column));
    connection.execute(QStringLiteral("ALTER TABLE control DROP COLUMN alertGroupSeconds"));
    connection.execute(QStringLiteral("PRAGMA user_version = 10"));
}

} // namespace sentrel::test
