#include "report/site_history.h"

#include "base/timestamp.h"
#include "store/sqlite_connection.h"

#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

namespace sentrel {

namespace {

// Counted by the index on (idSite, dateStamp, status, responseMs) alone.
Uptime countSince(SqliteConnection &connection, qint16 idSite, const QDateTime &from)
{
    SqliteStatement counts = connection.prepare(
        QStringLiteral("select count(*), coalesce(sum(status <> 0), 0) from log"
                       " where idSite = ? and dateStamp >= ?"),
        {idSite, timestamp::toStored(from)});
    Uptime uptime;
    if (counts.next()) {
        uptime.checks = counts.integer(0);
        uptime.up = counts.integer(1);
    }
    return uptime;
}

std::vector<qint64> measuredTimes(const QList<LoggedCheck> &checks)
{
    std::vector<qint64> times;
    times.reserve(static_cast<size_t>(checks.size()));
    for (const LoggedCheck &check : checks) {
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
    std::vector<qint64> times = measuredTimes(checks);
    if (times.empty())
        return std::nullopt;
    // The smallest time that at least 95 % of the checks did not exceed.
    const auto rank = static_cast<size_t>(std::ceil(0.95 * static_cast<double>(times.size())));
    const auto at = times.begin() + static_cast<std::ptrdiff_t>(rank - 1);
    std::nth_element(times.begin(), at, times.end());
    return *at;
}

SiteHistory siteHistory(SqliteConnection &connection, qint16 idSite, const QDateTime &now)
{
    SiteHistory history;
    const QDateTime dayAgo = now.addDays(-SiteHistory::dayCount);
    history.day = countSince(connection, idSite, dayAgo);
    history.week = countSince(connection, idSite, now.addDays(-SiteHistory::weekDays));
    history.month = countSince(connection, idSite, now.addDays(-SiteHistory::monthDays));
    SqliteStatement rows = connection.prepare(
        QStringLiteral("select dateStamp, status, responseMs from log"
                       " where idSite = ? and dateStamp >= ? order by dateStamp"),
        {idSite, timestamp::toStored(dayAgo)});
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

} // namespace sentrel
