#include "report/site_history.h"

#include "base/timestamp.h"
#include "report/nearest_rank.h"
#include "store/sqlite_connection.h"

#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

namespace sentrel {

namespace {

// The UTC dates from that of from to that of to, as the log's day index
// names them, ready for an "in" list.
QString utcDatesList(const QDateTime &from, const QDateTime &to)
{
    QStringList dates;
    // Both end dates are included: from 23:00 on the 1st to 01:00 on the 3rd gives three dates.
    for (QDate date = from.toUTC().date(); date <= to.toUTC().date(); date = date.addDays(1))
        dates << QLatin1Char('\'') + date.toString(Qt::ISODate) + QLatin1Char('\'');
    return dates.join(QLatin1Char(','));
}

// The log rows of an address are read through the day index, one seek per
// UTC date (substr(dateStamp, 1, 10), inconclusive, url, status, dateStamp,
// responseMs), which holds no check made inside a maintenance window: they
// count nowhere; inconclusive checks (this machine was offline) are left out.
QString addressRowsSince(const QDateTime &from, const QDateTime &now, const QString &urlParameter)
{
    return QStringLiteral(" from log where substr(dateStamp, 1, 10) in (") + utcDatesList(from, now)
        + QStringLiteral(") and url = ") + urlParameter
        + QStringLiteral(" and inconclusive = 0 and maintenance = 0");
}

constexpr qint64 secondsPerHour = 3600;

// The hour of a moment as the hourly totals name it: "YYYY-MM-DD HH", UTC.
QString hourOf(const QDateTime &moment)
{
    return timestamp::toStored(moment).left(13);
}

// The address's checks from the moment from on: every later hour from the
// hourly totals, and the rest of from's own hour from the log, so that a
// month of checks costs some seven hundred rows and one hour's.
Uptime uptimeSince(SqliteConnection &connection, const QString &url, const QDateTime &from)
{
    Uptime uptime;
    const QString hour = hourOf(from);
    SqliteStatement hours = connection.prepare(
        QStringLiteral("select coalesce(sum(checks), 0), coalesce(sum(up), 0) from logHours"
                       " where url = ?1 and hour > ?2"),
        {url, hour});
    if (hours.next())
        uptime = {hours.integer(0), hours.integer(1)};
    const QString fromStored = timestamp::toStored(from);
    SqliteStatement rest
        = connection.prepare(QStringLiteral("select count(*), coalesce(sum(status <> 0), 0)")
                + addressRowsSince(from, from, QStringLiteral("?1"))
                + QStringLiteral(" and dateStamp >= ?2 and dateStamp < ?3"),
            {url, fromStored, timestamp::toStored(from.addSecs(secondsPerHour)).left(13)});
    if (rest.next()) {
        uptime.checks += rest.integer(0);
        uptime.up += rest.integer(1);
    }
    return uptime;
}

std::vector<qint64> measuredTimes(const QList<LoggedCheck> &checks)
{
    std::vector<qint64> times;
    times.reserve(static_cast<size_t>(checks.size()));
    for (const LoggedCheck &check : checks) {
        // Checks without a response time are left out, so they pull neither the average nor the
        // percentile towards zero.
        if (check.responseMs)
            times.push_back(*check.responseMs);
    }
    return times;
}

} // namespace

std::optional<double> averageMs(const QList<LoggedCheck> &checks)
{
    const std::vector<qint64> times = measuredTimes(checks);
    if (times.empty())
        return std::nullopt;
    double sum = 0;
    for (const qint64 ms : times)
        sum += static_cast<double>(ms);
    return sum / static_cast<double>(times.size());
}

std::optional<qint64> percentile95Ms(const QList<LoggedCheck> &checks)
{
    // The smallest time that at least 95 % of the checks did not exceed.
    std::vector<qint64> times = measuredTimes(checks);
    return nearestRank(times, 0.95);
}

SiteHistory siteHistory(SqliteConnection &connection, const QString &url, const QDateTime &now)
{
    SiteHistory history;
    const QDateTime dayAgo = now.addDays(-SiteHistory::dayCount);
    history.day = uptimeSince(connection, url, dayAgo);
    history.week = uptimeSince(connection, url, now.addDays(-SiteHistory::weekDays));
    history.month = uptimeSince(connection, url, now.addDays(-SiteHistory::monthDays));
    // Checks of the same second in the order they were logged (the index
    // would give them in the order of their results).
    SqliteStatement rows = connection.prepare(QStringLiteral("select dateStamp, status, responseMs")
            + addressRowsSince(dayAgo, now, QStringLiteral("?1"))
            + QStringLiteral(" and dateStamp >= ?2 order by dateStamp, rowid"),
        {url, timestamp::toStored(dayAgo)});
    while (rows.next()) {
        const QByteArrayView stored = rows.utf8(0);
        const std::optional<qint64> seconds = timestamp::storedToEpochSeconds(
            std::string_view(stored.data(), static_cast<size_t>(stored.size())));
        if (!seconds)
            continue;
        history.lastDay.append({QDateTime::fromSecsSinceEpoch(*seconds, QTimeZone::utc()),
            rows.integer(1) != 0, rows.isNull(2) ? std::nullopt : std::optional(rows.integer(2))});
    }
    return history;
}

QList<LoggedCheck> hourlyChecks(
    SqliteConnection &connection, const QString &url, const QDateTime &from)
{
    QList<LoggedCheck> hours;
    SqliteStatement rows
        = connection.prepare(QStringLiteral("select hour, checks, up, timed, sumMs from logHours"
                                            " where url = ?1 and hour >= ?2 order by hour"),
            {url, hourOf(from)});
    while (rows.next()) {
        const std::optional<QDateTime> start
            = timestamp::fromStored(rows.text(0) + QStringLiteral(":00:00"));
        if (!start)
            continue;
        const qint64 timed = rows.integer(3);
        hours.append({start->addSecs(secondsPerHour / 2), rows.integer(2) == rows.integer(1),
            timed > 0 ? std::optional(
                std::llround(static_cast<double>(rows.integer(4)) / static_cast<double>(timed)))
                      : std::nullopt});
    }
    return hours;
}

} // namespace sentrel
