#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

namespace sentrel {

class m;
struct AddressFigures;
struct UrlResult;

// The one-page HTML summary of today's checks, reports/report.html in the
// program directory: the time of the report, a table of each URL and result
// with a coloured bar, the day's totals, and, when the reportUptime setting
// asks for it, each address's uptime of the day and average response time.
class StatusReport
{
public:
    explicit StatusReport(m &store);

    // Writes the page (and the two bar pictures beside it when missing);
    // answers the file's path. Store and file failures raise StoreError.
    QString createReport();
    QString buildReport();

private:
    // Each writes its table at the end of the page.
    static void writeUrlStatusTable(QString &page, const QList<UrlResult> &results);
    // Per address: the share of the day's checks that found it up and the
    // average response time of those that were timed.
    static void writeAddressTable(QString &page, const QList<AddressFigures> &addresses);
    static void writeCountTable(QString &page, QStringView name, qint64 count);
    void copyBarPictures(const QString &reportsDirectory);

    m &m_store;
};

} // namespace sentrel
