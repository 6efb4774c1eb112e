#include "report/day_results.h"

#include "base/timestamp.h"
#include "store/sqlite_connection.h"

#include <QTimeZone>

#include <map>
#include <tuple>

namespace sentrel {

namespace {

// The log's day index begins with the UTC date of dateStamp, then url and
// status: for one UTC date the groups are read in index order, without a sort
// and without reading the table. A local day spans one or two UTC dates (three
// on the rare day a zone moves across the date line); each is read on its own
// and the groups are merged. A UTC date wholly inside the span needs no test
// of each row's time.
const QString groupsSelect
    = QStringLiteral("select url, status, count(*), status = 0, status <> 0,"
                     " count(responseMs), coalesce(sum(responseMs), 0) from log"
                     " where substr(dateStamp, 1, 10) = ?");
const QString groupBy = QStringLiteral(" group by url, status");
const QString groupsOfWholeUtcDate = groupsSelect + groupBy;
const QString groupsOfPartOfUtcDate
    = groupsSelect + QStringLiteral(" and dateStamp >= ? and dateStamp < ?") + groupBy;

// A group is told apart by its url and its status value, nulls included.
using GroupKey = std::tuple<bool, QString, bool, QString>;

} // namespace

QList<UrlResult> dayResults(SqliteConnection &connection, const QDateTime &now)
{
    const QDate today = now.toLocalTime().date();
    return spanResults(
        connection, today.startOfDay().toUTC(), today.addDays(1).startOfDay().toUTC());
}

QList<UrlResult> spanResults(
    SqliteConnection &connection, const QDateTime &start, const QDateTime &end)
{
    const QString startStored = timestamp::toStored(start);
    const QString endStored = timestamp::toStored(end);

    std::map<GroupKey, UrlResult> groups;
    for (QDate utcDate = start.date(); utcDate <= end.addSecs(-1).date();
         utcDate = utcDate.addDays(1)) {
        const QString date = utcDate.toString(Qt::ISODate);
        const bool whole = start <= utcDate.startOfDay(QTimeZone::utc())
            && utcDate.addDays(1).startOfDay(QTimeZone::utc()) <= end;
        SqliteStatement rows = whole
            ? connection.prepare(groupsOfWholeUtcDate, {date})
            : connection.prepare(groupsOfPartOfUtcDate, {date, startStored, endStored});
        while (rows.next()) {
            const bool hasUrl = !rows.isNull(0);
            const bool hasStatus = !rows.isNull(1);
            const QString url = hasUrl ? rows.text(0) : QString();
            UrlResult &group
                = groups[GroupKey{hasUrl, url, hasStatus, hasStatus ? rows.text(1) : QString()}];
            group.url = url;
            group.up = rows.integer(1) != 0;
            // count(url): a group's rows when it has a url, else none.
            group.total += hasUrl ? rows.integer(2) : 0;
            group.rows += rows.integer(2);
            group.countsAsError = !rows.isNull(3) && rows.integer(3) != 0;
            group.countsAsSuccess = !rows.isNull(4) && rows.integer(4) != 0;
            group.timedRows += rows.integer(5);
            group.sumMs += rows.integer(6);
        }
    }
    QList<UrlResult> results;
    results.reserve(static_cast<qsizetype>(groups.size()));
    for (auto &[key, group] : groups)
        results.append(std::move(group));
    return results;
}

DayTotals dayTotals(const QList<UrlResult> &results)
{
    DayTotals totals;
    for (const UrlResult &group : results) {
        totals.all += group.rows;
        totals.errors += group.countsAsError ? group.rows : 0;
        totals.successes += group.countsAsSuccess ? group.rows : 0;
    }
    return totals;
}

QList<AddressFigures> addressFigures(const QList<UrlResult> &results)
{
    QList<AddressFigures> addresses;
    for (const UrlResult &group : results) {
        // The groups of one address come one after the other.
        if (addresses.isEmpty() || addresses.constLast().url != group.url
            || addresses.constLast().url.isNull() != group.url.isNull())
            addresses.append({group.url});
        AddressFigures &address = addresses.last();
        address.checks += group.rows;
        address.up += group.up ? group.rows : 0;
        address.timedRows += group.timedRows;
        address.sumMs += group.sumMs;
    }
    return addresses;
}

} // namespace sentrel
