#include "report/day_results.h"

#include "base/timestamp.h"
#include "store/sqlite_connection.h"

#include <QTimeZone>

#include <algorithm>
#include <tuple>
#include <vector>

namespace sentrel {

namespace {

// The log's day index begins with the UTC date of dateStamp, then
// inconclusive, url and status: for one UTC date the conclusive checks' groups
// are read in index order, without a sort and without reading the table
// (inconclusive checks, made while this machine was offline, are left out). A
// local day spans one or two UTC dates (three on the rare day a zone moves
// across the date line); each is read on its own
// and the groups are merged. A row is tested against only the ends of the span
// that fall inside its UTC date, so a date wholly inside the span needs no test
// of each row's time. The unary plus takes the column's numeric affinity off
// dateStamp: the stored text is compared as text right away instead of each
// row's text and the bound first being tried as numbers, with the same result.
// Checks made inside a maintenance window count nowhere: the index holds only
// the others, and the condition that says so lets the engine read through it.
const QString groupsSelect
    = QStringLiteral("select url, status, count(*), status = 0, status <> 0,"
                     " count(responseMs), coalesce(sum(responseMs), 0) from log"
                     " where substr(dateStamp, 1, 10) = ? and inconclusive = 0"
                     " and maintenance = 0");
const QString fromStart = QStringLiteral(" and +dateStamp >= ?");
const QString untilEnd = QStringLiteral(" and +dateStamp < ?");
const QString groupBy = QStringLiteral(" group by url, status");

// A group is told apart by its url and its status value, nulls included.
using GroupKey = std::tuple<bool, QString, bool, QString>;

struct KeyedGroup
{
    GroupKey key;
    UrlResult result;
};

bool keyLess(const KeyedGroup &a, const KeyedGroup &b)
{
    return a.key < b.key;
}

// Appends the groups of one UTC date, restricted to the span's ends inside it.
void readUtcDate(SqliteConnection &connection, const QString &date, const QString *start,
    const QString *end, std::vector<KeyedGroup> &groups)
{
    SqliteStatement rows = start && end
        ? connection.prepare(groupsSelect + fromStart + untilEnd + groupBy, {date, *start, *end})
        : start ? connection.prepare(groupsSelect + fromStart + groupBy, {date, *start})
        : end   ? connection.prepare(groupsSelect + untilEnd + groupBy, {date, *end})
                : connection.prepare(groupsSelect + groupBy, {date});
    while (rows.next()) {
        const bool hasUrl = !rows.isNull(0);
        const bool hasStatus = !rows.isNull(1);
        const QString url = hasUrl ? rows.text(0) : QString();
        UrlResult group;
        group.url = url;
        group.up = rows.integer(1) != 0;
        // count(url): a group's rows when it has a url, else none.
        group.total = hasUrl ? rows.integer(2) : 0;
        group.rows = rows.integer(2);
        group.countsAsError = !rows.isNull(3) && rows.integer(3) != 0;
        group.countsAsSuccess = !rows.isNull(4) && rows.integer(4) != 0;
        group.timedRows = rows.integer(5);
        group.sumMs = rows.integer(6);
        groups.push_back({GroupKey{hasUrl, url, hasStatus, hasStatus ? rows.text(1) : QString()},
            std::move(group)});
    }
}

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

    // The groups of every date, in the order of their keys: each date's come
    // in index order already, so a date is merged in after the ones before it
    // (sorted first only when the engine's order of urls and results is not
    // that of the keys, as for status values that are not numbers).
    std::vector<KeyedGroup> groups;
    for (QDate utcDate = start.date(); utcDate <= end.addSecs(-1).date();
         utcDate = utcDate.addDays(1)) {
        const bool startsInside = start > utcDate.startOfDay(QTimeZone::utc());
        const bool endsInside = end < utcDate.addDays(1).startOfDay(QTimeZone::utc());
        const auto before = static_cast<std::ptrdiff_t>(groups.size());
        readUtcDate(connection, utcDate.toString(Qt::ISODate),
            startsInside ? &startStored : nullptr, endsInside ? &endStored : nullptr, groups);
        const auto dateBegin = groups.begin() + before;
        if (!std::is_sorted(dateBegin, groups.end(), keyLess))
            std::stable_sort(dateBegin, groups.end(), keyLess);
        std::inplace_merge(groups.begin(), dateBegin, groups.end(), keyLess);
    }

    // A url and result found on two dates is one group.
    QList<UrlResult> results;
    results.reserve(static_cast<qsizetype>(groups.size()));
    for (size_t i = 0; i < groups.size(); ++i) {
        if (i > 0 && groups[i].key == groups[i - 1].key) {
            UrlResult &merged = results.last();
            const UrlResult &more = groups[i].result;
            merged.total += more.total;
            merged.rows += more.rows;
            merged.timedRows += more.timedRows;
            merged.sumMs += more.sumMs;
        } else {
            results.append(std::move(groups[i].result));
        }
    }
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
