#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

namespace sentrel {

class SqliteConnection;

// The checks of one local calendar day, counted per URL and result in one pass
// over the log's day index. Groups come in the order of URL and result.
struct UrlResult
{
    QString url; // null for log rows without a url
    bool up = false; // the result reads as true (a status other than 0)
    qint64 total = 0; // the group's rows with a url, as count(url) counts them
    qint64 rows = 0; // all the group's rows
    bool countsAsError = false; // status = 0
    bool countsAsSuccess = false; // status <> 0
    qint64 timedRows = 0; // rows with a response time
    qint64 sumMs = 0; // the sum of their response times
};

// The day's figures of one address, from all its groups.
struct AddressFigures
{
    QString url;
    qint64 checks = 0;
    qint64 up = 0;
    qint64 timedRows = 0;
    qint64 sumMs = 0;
};

struct DayTotals
{
    qint64 all = 0;
    qint64 errors = 0;
    qint64 successes = 0;
};

// The groups of the local day that holds the moment now (UTC).
QList<UrlResult> dayResults(SqliteConnection &connection, const QDateTime &now);
// The groups of the checks in [start, end), UTC.
QList<UrlResult> spanResults(
    SqliteConnection &connection, const QDateTime &start, const QDateTime &end);
DayTotals dayTotals(const QList<UrlResult> &results);
// The groups' figures per address, in the order of the groups.
QList<AddressFigures> addressFigures(const QList<UrlResult> &results);

} // namespace sentrel
