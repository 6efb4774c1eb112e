/*
 * Reads the logged checks of one address for the history view and works out response time figures
 * from them. siteHistory runs two queries: one counts checks and successes over three nested
 * spans, the other fetches the single checks of the shortest span. averageMs and percentile95Ms
 * then work on such a list of checks without touching the database.
 */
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
// UTC date (substr(dateStamp, 1, 10), url, status, dateStamp, responseMs).
QString addressRowsSince(const QDateTime &from, const QDateTime &now, const QString &urlParameter)
{
    // The dates only narrow the search to whole UTC days, so each caller adds its own exact lower
    // bound on dateStamp. urlParameter is the placeholder's name, not the address, which is bound
    // as a value.
    return QStringLiteral(" from log where substr(dateStamp, 1, 10) in (") + utcDatesList(from, now)
        + QStringLiteral(") and url = ") + urlParameter;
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
    std::vector<qint64> times = measuredTimes(checks);
    if (times.empty())
        return std::nullopt;
    // The smallest time that at least 95 % of the checks did not exceed.
    const auto rank = static_cast<size_t>(std::ceil(0.95 * static_cast<double>(times.size())));
    // With 30 times, 0.95 * 30 = 28.5 gives rank 29 and index 28; a single time gives rank 1 and
    // index 0. The list is not empty here, so the rank is at least 1.
    const auto at = times.begin() + static_cast<std::ptrdiff_t>(rank - 1);
    // Puts only the wanted element in its sorted place, which is cheaper than a full sort; the
    // reordering stays in the local copy.
    std::nth_element(times.begin(), at, times.end());
    return *at;
}

SiteHistory siteHistory(SqliteConnection &connection, const QString &url, const QDateTime &now)
{
    SiteHistory history;
    const QDateTime dayAgo = now.addDays(-SiteHistory::dayCount);
    const QString day = timestamp::toStored(dayAgo);
    const QString week = timestamp::toStored(now.addDays(-SiteHistory::weekDays));
    const QDateTime monthAgo = now.addDays(-SiteHistory::monthDays);
    const QString month = timestamp::toStored(monthAgo);
    {
        // A comparison yields 1 or 0 in SQLite, so each sum counts the rows that match and one
        // pass serves all three spans. The where clause holds the longest span's bound, which is
        // why count(*) needs no condition. Over no rows sum gives null, which coalesce turns into
        // 0.
        SqliteStatement counts = connection.prepare(
            QStringLiteral("select coalesce(sum(dateStamp >= ?1), 0),"
                           " coalesce(sum(dateStamp >= ?1 and status <> 0), 0),"
                           " coalesce(sum(dateStamp >= ?2), 0),"
                           " coalesce(sum(dateStamp >= ?2 and status <> 0), 0),"
                           " count(*), coalesce(sum(status <> 0), 0)")
                + addressRowsSince(monthAgo, now, QStringLiteral("?4"))
                + QStringLiteral(" and dateStamp >= ?3"),
            {day, week, month, url});
        if (counts.next()) {
            history.day = {counts.integer(0), counts.integer(1)};
            history.week = {counts.integer(2), counts.integer(3)};
            history.month = {counts.integer(4), counts.integer(5)};
        }
    }
    SqliteStatement rows = connection.prepare(QStringLiteral("select dateStamp, status, responseMs")
            + addressRowsSince(dayAgo, now, QStringLiteral("?1"))
            + QStringLiteral(" and dateStamp >= ?2 order by dateStamp"),
        {url, day});
    while (rows.next()) {
        const QByteArrayView stored = rows.utf8(0);
        const std::optional<qint64> seconds = timestamp::storedToEpochSeconds(
            std::string_view(stored.data(), static_cast<size_t>(stored.size())));
        // A row whose stored time cannot be read is dropped from the list, though the counts above
        // may include it.
        if (!seconds)
            continue;
        // A null responseMs stays an empty optional, distinct from a measured 0.
        history.lastDay.append({QDateTime::fromSecsSinceEpoch(*seconds, QTimeZone::utc()),
            rows.integer(1) != 0, rows.isNull(2) ? std::nullopt : std::optional(rows.integer(2))});
    }
    return history;
}

} // namespace sentrel
