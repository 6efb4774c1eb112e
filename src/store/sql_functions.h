#pragma once

struct sqlite3;

namespace sentrel {

class Clock;

// Registers the date functions the store's statements use on one connection:
//   now()                 the clock's time as a stored UTC date-time
//   datediff(unit, a, b)  'n': minute boundaries passed from a to b (10:00:59 to
//                         10:01:00 is one), 's': seconds, 'h' hours, 'd' days;
//                         NULL when either date-time is NULL or unreadable
//   datevalue(a)          the local calendar date of a, "YYYY-MM-DD"
void registerSqlFunctions(sqlite3 *db, const Clock &clock);

} // namespace sentrel
