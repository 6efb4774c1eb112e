#pragma once

#include <QDateTime>
#include <QString>

namespace sentrel {

class m;
class SqliteStatement;

// The one-page HTML summary of today's checks, reports/report.html in the
// program directory: the time of the report, a table of each URL and result
// with a coloured bar, and the day's totals.
class StatusReport
{
public:
    explicit StatusReport(m &store);

    // Writes the page (and the two bar pictures beside it when missing);
    // answers the file's path. Store and file failures raise StoreError.
    QString createReport();
    QString buildReport();

private:
    QString buildUrlStatusTable(const QDateTime &date);
    QString buildRecordTable(SqliteStatement &rows, bool statusBars);
    QString countToday(const QString &sql, const QDateTime &now);
    void copyBarPictures(const QString &reportsDirectory);

    m &m_store;
};

} // namespace sentrel
