// Maintenance windows in local time: weekly windows follow the local zone
// with its daylight saving changes, read as wall times; once windows are UTC.
#include "engine/maintenance_time.h"

#include <algorithm>

namespace sentrel::maintenance {

namespace {

constexpr qint64 secondsPerDay = 24 * 60 * 60;

// The offset of zone at a moment, in seconds.
int offsetAt(const QTimeZone &zone, qint64 epochSeconds)
{
    return zone.offsetFromUtc(QDateTime::fromSecsSinceEpoch(epochSeconds, QTimeZone::utc()));
}

} // namespace

QDateTime instantOf(const QDate &date, const QTime &time, const QTimeZone &zone)
{
    // The wall time as seconds, as though the zone were UTC; an instant t
    // shows it when t + offset(t) equals it.
    const qint64 wall = QDateTime(date, time, QTimeZone::utc()).toSecsSinceEpoch();
    // The offsets in force around it: that of two days before, and that after
    // each change of offset in the four days around it (a zone changes its
    // offset at most a few times a year).
    QList<int> offsets{offsetAt(zone, wall - 2 * secondsPerDay)};
    const auto around = zone.transitions(
        QDateTime::fromSecsSinceEpoch(wall - 2 * secondsPerDay, QTimeZone::utc()),
        QDateTime::fromSecsSinceEpoch(wall + 2 * secondsPerDay, QTimeZone::utc()));
    for (const QTimeZone::OffsetData &change : around)
        offsets.append(change.offsetFromUtc);
    std::optional<qint64> first;
    for (const int offset : std::as_const(offsets)) {
        const qint64 candidate = wall - offset;
        if (offsetAt(zone, candidate) == offset && (!first || candidate < *first))
            first = candidate;
    }
    if (first)
        return QDateTime::fromSecsSinceEpoch(*first, QTimeZone::utc());
    // No instant shows it: it lies in the gap of a change forward, which
    // begins at the change.
    for (const QTimeZone::OffsetData &change : around) {
        const qint64 at = change.atUtc.toSecsSinceEpoch();
        const int before = offsetAt(zone, at - 1);
        if (at + before <= wall && wall < at + change.offsetFromUtc)
            return change.atUtc.toUTC();
    }
    // A zone without data for that time: read as its standard offset.
    return QDateTime::fromSecsSinceEpoch(wall - zone.standardTimeOffset(
                                                    QDateTime(date, time, QTimeZone::utc())),
        QTimeZone::utc());
}

Span occurrence(const MaintenanceWindow &window, const QDate &day, const QTimeZone &zone)
{
    const QDateTime wallStart(day, window.startLocal, QTimeZone::utc());
    const QDateTime wallEnd = wallStart.addSecs(qint64(window.minutes) * 60);
    return {instantOf(day, window.startLocal, zone), instantOf(wallEnd.date(), wallEnd.time(), zone)};
}

std::optional<Span> spanAt(
    const MaintenanceWindow &window, const QDateTime &nowUtc, const QTimeZone &zone)
{
    if (window.kind == MaintenanceWindow::Kind::Once) {
        const Span span{window.fromUtc, window.toUtc};
        return span.from.isValid() && span.to.isValid() && span.contains(nowUtc)
            ? std::optional(span)
            : std::nullopt;
    }
    if (!window.startLocal.isValid() || window.minutes <= 0)
        return std::nullopt;
    // Occurrences that started on the local date of now or on the days
    // before it that a window of this length can reach from.
    const QDate today = nowUtc.toTimeZone(zone).date();
    const int daysBack = std::min(window.minutes, MaintenanceWindow::maxMinutes) / (24 * 60) + 1;
    for (QDate day = today; day >= today.addDays(-daysBack); day = day.addDays(-1)) {
        if (!(window.days & (1u << day.dayOfWeek())))
            continue;
        const Span span = occurrence(window, day, zone);
        if (span.contains(nowUtc))
            return span;
    }
    return std::nullopt;
}

} // namespace sentrel::maintenance
