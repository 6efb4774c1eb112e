// The figures of a period report: each site's checks of the period read in
// time order from the log's period index, and counted as the report's rules
// say (period_figures.h).
#include "report/period_figures.h"

#include "base/timestamp.h"
#include "report/nearest_rank.h"
#include "store/sqlite_connection.h"

#include <QTimeZone>

#include <algorithm>
#include <numeric>
#include <string_view>

namespace sentrel {

namespace {

std::optional<double> averageOf(const std::vector<qint64> &times)
{
    if (times.empty())
        return std::nullopt;
    const double sum = std::accumulate(times.begin(), times.end(), 0.0,
        [](double total, qint64 ms) { return total + static_cast<double>(ms); });
    return sum / static_cast<double>(times.size());
}

// The response time figures of the measured times (reordered).
void setTimes(PeriodFigures &figures, std::vector<qint64> &times)
{
    figures.avgMs = averageOf(times);
    figures.medianMs = nearestRank(times, 0.5);
    figures.p95Ms = nearestRank(times, 0.95);
}

// The checks logged in one second, held back until the log's next second
// comes and then counted in the order they were logged (their rowids): the
// period index orders a second's checks by site and then by result.
struct SecondOfChecks
{
    struct Check
    {
        qint64 rowid;
        size_t account; // the place of the site's account
        bool up;
        std::optional<qint64> responseMs;
        bool leftOut;
    };

    void countInto(std::vector<PeriodAccount> &accounts)
    {
        const auto logged = [](const Check &a, const Check &b) { return a.rowid < b.rowid; };
        if (!std::is_sorted(checks.begin(), checks.end(), logged))
            std::sort(checks.begin(), checks.end(), logged);
        for (const Check &check : checks)
            accounts[check.account].add(atSeconds, check.up, check.responseMs, check.leftOut);
        checks.clear();
    }

    qint64 atSeconds = 0;
    std::vector<Check> checks;
};

// Site ids are 16-bit numbers: an account's place is found by the id alone.
constexpr int idCount = 65536;
constexpr int idOffset = 32768;

} // namespace

std::optional<double> PeriodFigures::uptimePercent() const
{
    if (checks <= 0)
        return std::nullopt;
    return 100.0 * static_cast<double>(up) / static_cast<double>(checks);
}

void PeriodAccount::add(qint64 atSeconds, bool up, std::optional<qint64> responseMs, bool leftOut)
{
    if (m_inIncident && !m_previousLeftOut)
        m_incidentSeconds += std::max<qint64>(0, atSeconds - m_previousAt);
    m_previousAt = atSeconds;
    m_previousLeftOut = leftOut;
    if (leftOut)
        return;
    ++m_figures.checks;
    if (responseMs)
        m_times.push_back(*responseMs);
    if (up) {
        ++m_figures.up;
        if (m_inIncident)
            closeIncident();
        return;
    }
    ++m_figures.down;
    if (!m_inIncident) {
        m_inIncident = true;
        m_incidentSeconds = 0;
        ++m_figures.incidents;
    }
}

void PeriodAccount::closeIncident()
{
    m_figures.downtimeSeconds += m_incidentSeconds;
    m_figures.longestDowntimeSeconds = std::max(m_figures.longestDowntimeSeconds, m_incidentSeconds);
    m_inIncident = false;
}

PeriodFigures PeriodAccount::finish(qint64 endSeconds, std::vector<qint64> &times)
{
    if (m_inIncident) {
        if (!m_previousLeftOut)
            m_incidentSeconds += std::max<qint64>(0, endSeconds - m_previousAt);
        closeIncident();
    }
    setTimes(m_figures, m_times);
    times.insert(times.end(), m_times.begin(), m_times.end());
    m_times = {};
    return m_figures;
}

PeriodReport periodReport(
    SqliteConnection &connection, const QDate &from, const QDate &to, const QDateTime &nowUtc)
{
    PeriodReport report;
    report.from = from;
    report.to = to;
    // Local days: across a change of daylight saving time one is 23 or 25 hours long.
    report.startUtc = from.startOfDay().toUTC();
    report.endUtc = to.addDays(1).startOfDay().toUTC();
    // What has not happened yet counts nowhere: the period is counted up to
    // the time the report is made, and its checks up to that second's.
    const qint64 end = std::min(report.endUtc.toSecsSinceEpoch(), nowUtc.toSecsSinceEpoch());
    const QDateTime rowsEnd
        = std::min(report.endUtc, QDateTime::fromSecsSinceEpoch(end + 1, QTimeZone::utc()));

    std::vector<int> placeOf(idCount, -1);
    std::vector<PeriodAccount> accounts;
    QList<PeriodFigures> named; // id and address of each account
    std::vector<qint64> sampleRow; // a log row of a site no longer in the sites table
    const auto placeFor = [&](qint64 id) -> int & { return placeOf[size_t(id + idOffset)]; };
    const auto open = [&](qint16 id, const QString &url) {
        placeFor(id) = static_cast<int>(accounts.size());
        accounts.emplace_back();
        named.append(PeriodFigures());
        named.last().idSite = id;
        named.last().url = url;
        sampleRow.push_back(-1);
    };
    SqliteStatement sites
        = connection.prepare(QStringLiteral("select idSite, url from sites order by idSite"));
    while (sites.next())
        open(static_cast<qint16>(sites.integer(0)), sites.text(1));

    // One pass in time order over the log's period index, which holds every
    // column read; the checks of each second counted as they were logged.
    SqliteStatement rows = connection.prepare(
        QStringLiteral("select idSite, dateStamp, status, responseMs, inconclusive, maintenance,"
                       " rowid from log where dateStamp >= ?1 and dateStamp < ?2"
                       " order by dateStamp"),
        {timestamp::toStored(report.startUtc), timestamp::toStored(rowsEnd)});
    SecondOfChecks second;
    while (rows.next()) {
        const qint64 id = rows.integer(0);
        if (id < -idOffset || id >= idOffset)
            continue;
        const QByteArrayView stored = rows.utf8(1);
        const std::optional<qint64> at = timestamp::storedToEpochSeconds(
            std::string_view(stored.data(), static_cast<size_t>(stored.size())));
        if (!at)
            continue;
        if (placeFor(id) < 0) {
            open(static_cast<qint16>(id), QString());
            sampleRow.back() = rows.integer(6);
        }
        if (*at != second.atSeconds)
            second.countInto(accounts);
        second.atSeconds = *at;
        second.checks.push_back({rows.integer(6), size_t(placeFor(id)), rows.integer(2) != 0,
            rows.isNull(3) ? std::nullopt : std::optional(rows.integer(3)),
            rows.integer(4) != 0 || rows.integer(5) != 0});
    }
    second.countInto(accounts);

    std::vector<qint64> allTimes;
    PeriodFigures &totals = report.totals;
    for (size_t i = 0; i < accounts.size(); ++i) {
        PeriodFigures figures = accounts[i].finish(end, allTimes);
        figures.idSite = named[qsizetype(i)].idSite;
        figures.url = named[qsizetype(i)].url;
        if (sampleRow[i] >= 0) {
            // A site deleted since: its address as its checks logged it.
            SqliteStatement logged = connection.prepare(
                QStringLiteral("select url from log where rowid = ?"), {sampleRow[i]});
            if (logged.next())
                figures.url = logged.text(0);
        }
        totals.checks += figures.checks;
        totals.up += figures.up;
        totals.down += figures.down;
        totals.incidents += figures.incidents;
        totals.downtimeSeconds += figures.downtimeSeconds;
        totals.longestDowntimeSeconds
            = std::max(totals.longestDowntimeSeconds, figures.longestDowntimeSeconds);
        report.sites.append(std::move(figures));
    }
    setTimes(totals, allTimes);
    std::sort(report.sites.begin(), report.sites.end(),
        [](const PeriodFigures &a, const PeriodFigures &b) { return a.idSite < b.idSite; });
    return report;
}

} // namespace sentrel
