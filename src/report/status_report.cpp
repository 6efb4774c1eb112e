#include "report/status_report.h"

#include "base/clock.h"
#include "report/day_results.h"
#include "store/m.h"
#include "store/store_error.h"

#include <QDir>
#include <QFile>
#include <QLocale>

#include <algorithm>
#include <cmath>

namespace sentrel {

namespace {

const QString crlf = QStringLiteral("\r\n");

} // namespace

StatusReport::StatusReport(m &store) : m_store(store) { }

QString StatusReport::createReport()
{
    const QString page = buildReport();
    const QString reports = m_store.programDirectory() + QStringLiteral("/reports");
    if (!QDir().mkpath(reports))
        throw StoreError(StoreError::Kind::File, 0,
            QStringLiteral("The directory %1 cannot be made").arg(reports));
    copyBarPictures(reports);
    const QString path = reports + QStringLiteral("/report.html");
    m_store.saveFile(path, page);
    return path;
}

void StatusReport::copyBarPictures(const QString &reportsDirectory)
{
    // The page draws its bars with these two pictures by their bare names.
    const QDir program(m_store.programDirectory());
    for (const QString &name : {QStringLiteral("green.jpg"), QStringLiteral("red.jpg")}) {
        const QString target = QDir(reportsDirectory).filePath(name);
        if (!QFile::exists(target))
            QFile::copy(program.filePath(QStringLiteral("images/") + name), target);
    }
}

QString StatusReport::buildReport()
{
    const QDateTime now = m_store.clock().nowUtc();
    const QDateTime local = now.toLocalTime();
    const QLocale locale;
    QString page = QStringLiteral("REPORT TIME: ")
        + locale.toString(local.date(), QLocale::LongFormat) + QLatin1Char(' ')
        + locale.toString(local.time(), QLocale::LongFormat) + crlf;
    // One pass over the day's log rows gives the per-URL table and the three
    // totals: count(*) of all the day's rows, of those with status = 0 and of
    // those with status <> 0.
    const QList<UrlResult> results = dayResults(m_store.connection(), now);
    page += buildUrlStatusTable(results);
    const DayTotals totals = dayTotals(results);
    page += countTable(QStringLiteral("Total Log Entries"), totals.all);
    page += countTable(QStringLiteral("Total Errors"), totals.errors);
    page += countTable(QStringLiteral("Total Success"), totals.successes);
    page += buildAddressTable(addressFigures(results));
    return page;
}

QString StatusReport::countTable(const QString &name, qint64 count)
{
    return buildRecordTable({name}, {{QString::number(count)}});
}

QString StatusReport::buildUrlStatusTable(const QList<UrlResult> &results)
{
    QList<QStringList> rows;
    rows.reserve(results.size());
    for (const UrlResult &group : results) {
        const qint64 barWidth = qMin<qint64>(group.total + 5, 100);
        rows.append({group.url.toHtmlEscaped(), QString::number(group.total),
            QStringLiteral("<img height=12 width=") + QString::number(barWidth)
                + (group.up ? QStringLiteral(" src=green.jpg>")
                            : QStringLiteral(" src=red.jpg>"))});
    }
    return buildRecordTable(
        {QStringLiteral("url"), QStringLiteral("total"), QStringLiteral("status")}, rows);
}

QString StatusReport::buildAddressTable(const QList<AddressFigures> &addresses)
{
    QList<QStringList> rows;
    rows.reserve(addresses.size());
    for (const AddressFigures &address : addresses) {
        const double uptime = 100.0 * static_cast<double>(address.up)
            / static_cast<double>(std::max<qint64>(address.checks, 1));
        const QString average = address.timedRows > 0
            ? QString::number(std::llround(
                static_cast<double>(address.sumMs) / static_cast<double>(address.timedRows)))
            : QStringLiteral("no data");
        rows.append({address.url.toHtmlEscaped(),
            QString::number(uptime, 'f', 1) + QStringLiteral(" %"), average});
    }
    return buildRecordTable(
        {QStringLiteral("url"), QStringLiteral("uptime"), QStringLiteral("average ms")}, rows);
}

QString StatusReport::buildRecordTable(const QStringList &fields, const QList<QStringList> &rows)
{
    QString table = QStringLiteral("<table width=500 border=1 cellpadding=2 cellspacing=0>") + crlf;
    if (!rows.isEmpty()) {
        table += QStringLiteral("<tr>") + crlf;
        for (const QString &field : fields)
            table += QStringLiteral("   <td>") + field.toHtmlEscaped() + QStringLiteral("</td>")
                + crlf;
        table += QStringLiteral("</tr>") + crlf;
    }
    bool darker = true;
    for (const QStringList &cells : rows) {
        table += QStringLiteral("<tr bgcolor=#")
            + (darker ? QStringLiteral("d0d0d0") : QStringLiteral("e0e0e0")) + QStringLiteral(">")
            + crlf;
        darker = !darker;
        for (const QString &cell : cells)
            table += QStringLiteral("   <td>") + cell + QStringLiteral("</td>") + crlf;
        table += QStringLiteral("</tr>") + crlf;
    }
    table += QStringLiteral("</table>") + crlf;
    return table;
}

} // namespace sentrel
