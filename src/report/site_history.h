#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace sentrel {

class SqliteConnection;

// One logged check as the history reads it.
struct LoggedCheck
{
    QDateTime at; // UTC
    bool up = false;
    std::optional<qint64> responseMs;
};

// The share of checks that found a site up over a span of time; none ("no
// data") when no check of the span was logged, as while logging was off.
struct Uptime
{
    qint64 checks = 0;
    qint64 up = 0;

    std::optional<double> percent() const
    {
        return checks > 0 ? std::optional(100.0 * static_cast<double>(up) / checks) : std::nullopt;
    }
};

// What the counters dialog shows of one site: uptime over the last 24 hours,
// 7 days and 30 days, and the checks of the last 24 hours, oldest first.
struct SiteHistory
{
    static constexpr int dayCount = 1, weekDays = 7, monthDays = 30;

    Uptime day;
    Uptime week;
    Uptime month;
    QList<LoggedCheck> lastDay;
};

// The mean and the 95th percentile (nearest rank) of the response times that
// were measured; none when there are none.
std::optional<double> averageMs(const QList<LoggedCheck> &checks);
std::optional<qint64> percentile95Ms(const QList<LoggedCheck> &checks);

// Reads the history of the checks of an address up to now (UTC): the uptimes
// from the log's hourly totals (and the log for the first hour of each span),
// the last day's checks from the log through its day index.
SiteHistory siteHistory(SqliteConnection &connection, const QString &url, const QDateTime &now);

// The address's checks from the hour of from on, one a UTC hour from the
// hourly totals, oldest first: at the middle of the hour, up when every check
// of the hour was, with the hour's average response time when any was timed.
QList<LoggedCheck> hourlyChecks(
    SqliteConnection &connection, const QString &url, const QDateTime &from);

} // namespace sentrel
