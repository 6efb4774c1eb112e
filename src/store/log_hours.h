#pragma once

namespace sentrel {

class SqliteConnection;

// The check log's totals per address and UTC hour, in the table logHours
// (url, hour as "YYYY-MM-DD HH", checks, up, timed, sumMs): how many checks,
// how many found the address up, how many were timed and the sum of their
// response times. A trigger adds every log row as it is written (but those of
// inconclusive checks, made while this machine was offline), so that the
// history of an address over days reads a few hundred rows instead of every
// check. It is derived from the log alone: clearing the log clears it.
namespace log_hours {

// The table and its trigger, as the statements that make them name them.
inline constexpr const char *tableName = "logHours";
inline constexpr const char *triggerName = "log_hours";

// Makes the table where it is missing, filled from the rows the log already
// holds, and its trigger anew.
void ensure(SqliteConnection &connection);

// Empties the table, as the log is emptied.
void clear(SqliteConnection &connection);

} // namespace log_hours

} // namespace sentrel
