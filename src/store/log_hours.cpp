#include "store/log_hours.h"

#include "store/schema.h"
#include "store/sqlite_connection.h"

namespace sentrel::log_hours {

namespace {

const char *const createTable = R"sql(
CREATE TABLE logHours (
    url TEXT NOT NULL,
    hour TEXT NOT NULL,
    checks INTEGER NOT NULL,
    up INTEGER NOT NULL,
    timed INTEGER NOT NULL,
    sumMs INTEGER NOT NULL,
    PRIMARY KEY (url, hour)
) WITHOUT ROWID)sql";

// The totals of the rows already logged, once, as the table is made. A row
// without an address or a time belongs to no hour of an address; a check
// inside a maintenance window counts in no hour, nor does an inconclusive one
// (this machine was offline).
const char *const fillTable = R"sql(
INSERT INTO logHours (url, hour, checks, up, timed, sumMs)
SELECT url, substr(dateStamp, 1, 13), count(*), sum(coalesce(status <> 0, 0)),
       count(responseMs), coalesce(sum(responseMs), 0)
FROM log WHERE url IS NOT NULL AND dateStamp IS NOT NULL AND maintenance = 0 AND inconclusive = 0
GROUP BY url, substr(dateStamp, 1, 13))sql";

// Counted as the history counts: a check is up when its status is not 0.
// Written as SQLite keeps it, so that an older trigger is told apart.
const char *const createTrigger = R"sql(CREATE TRIGGER log_hours AFTER INSERT ON log
WHEN new.url IS NOT NULL AND new.dateStamp IS NOT NULL AND new.maintenance = 0
  AND new.inconclusive = 0
BEGIN
    INSERT INTO logHours (url, hour, checks, up, timed, sumMs)
    VALUES (new.url, substr(new.dateStamp, 1, 13), 1, coalesce(new.status <> 0, 0),
            new.responseMs IS NOT NULL, coalesce(new.responseMs, 0))
    ON CONFLICT (url, hour) DO UPDATE SET checks = checks + 1, up = up + excluded.up,
        timed = timed + excluded.timed, sumMs = sumMs + excluded.sumMs;
END)sql";

bool tableExists(SqliteConnection &connection)
{
    SqliteStatement statement = connection.prepare(
        QStringLiteral("select 1 from sqlite_master where type = 'table' and name = 'logHours'"));
    return statement.next();
}

} // namespace

void ensure(SqliteConnection &connection)
{
    if (!tableExists(connection)) {
        connection.execute(QString::fromLatin1(createTable));
        connection.execute(QString::fromLatin1(fillTable));
    }
    schema::replaceWhenChanged(connection, "trigger", triggerName, QString::fromLatin1(createTrigger));
}

void clear(SqliteConnection &connection)
{
    connection.run(QStringLiteral("delete from logHours"));
}

} // namespace sentrel::log_hours
