#pragma once

#include "store/maintenance_window.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QTimeZone>

#include <optional>

namespace sentrel::maintenance {

// One stretch of time a window covers: from `from` up to (not including) `to`, UTC.
struct Span
{
    QDateTime from;
    QDateTime to;

    bool contains(const QDateTime &utc) const { return from <= utc && utc < to; }
};

// The instant a local wall time names in zone. A time the clocks show twice
// (the hour that repeats when they go back) is its first showing; a time they
// skip (the hour that goes missing when they go forward) is the moment of the
// jump, the first time after it that the clocks show.
QDateTime instantOf(const QDate &date, const QTime &time, const QTimeZone &zone);

// The occurrence of a weekly window that starts on the local date day: from
// its start to its end as wall times (start plus its minutes), each read by
// instantOf. So a window at 02:30 on the day the clocks skip that hour starts
// at 03:00 and keeps its end, and on the day an hour repeats it runs once.
Span occurrence(const MaintenanceWindow &window, const QDate &day, const QTimeZone &zone);

// The stretch of the window that covers nowUtc, if any. A weekly window's
// days are the local days its occurrences start on, so one that starts late
// in the evening covers the early hours of the next day.
std::optional<Span> spanAt(
    const MaintenanceWindow &window, const QDateTime &nowUtc, const QTimeZone &zone);

} // namespace sentrel::maintenance
