#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>
#include <vector>

namespace sentrel {

class SqliteConnection;

// What a period report says of one site, or of all sites together.
struct PeriodFigures
{
    qint16 idSite = 0;
    QString url;
    qint64 checks = 0; // counted checks: up + down
    qint64 up = 0;
    qint64 down = 0;
    qint64 incidents = 0; // runs of down checks
    qint64 downtimeSeconds = 0;
    qint64 longestDowntimeSeconds = 0;
    // Of the counted checks' measured response times; none without one.
    std::optional<double> avgMs;
    std::optional<qint64> medianMs; // nearest rank
    std::optional<qint64> p95Ms; // nearest rank

    // up / checks in per cent; none without a counted check.
    std::optional<double> uptimePercent() const;
};

// One site's checks of a period, taken in time order, as the report counts
// them. A check that is inconclusive or under maintenance is left out of
// every figure. An incident starts at a counted down check outside an
// incident and ends at the next counted up check; its downtime runs from the
// down check to that up check (or the period's end), less each stretch from
// a left-out check to the next check.
class PeriodAccount
{
public:
    // atSeconds: seconds since the epoch, never before the check before.
    void add(qint64 atSeconds, bool up, std::optional<qint64> responseMs, bool leftOut);
    // The figures once the period has ended at endSeconds; the response times
    // are then handed to times.
    PeriodFigures finish(qint64 endSeconds, std::vector<qint64> &times);

private:
    void closeIncident();

    PeriodFigures m_figures;
    std::vector<qint64> m_times;
    bool m_inIncident = false;
    qint64 m_incidentSeconds = 0;
    qint64 m_previousAt = 0;
    bool m_previousLeftOut = false;
};

// A period report's figures: each site's, in site order, and all together.
struct PeriodReport
{
    QDate from; // local calendar dates, both counted
    QDate to;
    QDateTime startUtc; // the start of from, local time
    QDateTime endUtc; // the start of the day after to, local time
    QList<PeriodFigures> sites;
    PeriodFigures totals;
};

// The period from the start of from to the end of to, local time, as far as
// it has come at nowUtc: every site of the sites table and every other site
// with checks logged then.
PeriodReport periodReport(
    SqliteConnection &connection, const QDate &from, const QDate &to, const QDateTime &nowUtc);

} // namespace sentrel
