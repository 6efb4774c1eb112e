#include "report/status_report.h"

#include "base/clock.h"
#include "report/day_results.h"
#include "report/record_table.h"
#include "store/store.h"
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
    QString path = reports + QStringLiteral("/report.html");
    m_store.saveFile(path, page);
    return path;
}

void StatusReport::copyBarPictures(const QString &reportsDirectory)
{
    // The page draws its bars with these two pictures by their bare names.
    const QDir program(m_store.programDirectory());
    for (const QString &name : {QStringLiteral("green.jpg"), QStringLiteral("red.jpg")}) {
        const QString target = QDir(reportsDirectory).filePath(name);
        // A picture already there is kept, so a changed one in images reaches the reports only
        // after the old copy is deleted.
        if (!QFile::exists(target))
            QFile::copy(program.filePath(QStringLiteral("images/") + name), target);
    }
}

QString StatusReport::buildReport()
{
    const QDateTime now = m_store.clock().nowUtc();
    const QDateTime local = now.toLocalTime();
    const QLocale locale;
    // One pass over the day's log rows gives the per-URL table and the three
    // totals: count(*) of all the day's rows, of those with status = 0 and of
    // those with status <> 0.
    const QList<UrlResult> results = dayResults(m_store.connection(), now);
    // The table of each address is there only when the setting asks for it:
    // without it the page holds the line and the four tables, nothing else.
    const bool withUptime = m_store.settings().reportUptime;
    const QList<AddressFigures> addresses
        = withUptime ? addressFigures(results) : QList<AddressFigures>();
    QString page;
    // About as much as the page takes with addresses of common length, so it
    // is seldom copied while it grows.
    page.reserve(1024 + 160 * (results.size() + addresses.size()));
    page += QStringLiteral("REPORT TIME: ") + locale.toString(local.date(), QLocale::LongFormat)
        + QLatin1Char(' ') + locale.toString(local.time(), QLocale::LongFormat) + crlf;
    writeUrlStatusTable(page, results);
    const DayTotals totals = dayTotals(results);
    writeCountTable(page, u"Total Log Entries", totals.all);
    writeCountTable(page, u"Total Errors", totals.errors);
    writeCountTable(page, u"Total Success", totals.successes);
    if (withUptime)
        writeAddressTable(page, addresses);
    return page;
}

void StatusReport::writeCountTable(QString &page, QStringView name, qint64 count)
{
    // The flag is true even for a count of 0, as this table has its one row regardless; the other
    // tables pass whether they have rows.
    RecordTable table(page, {name}, true);
    table.beginRow();
    table.numberCell(count);
    table.endRow();
    table.finish();
}

void StatusReport::writeUrlStatusTable(QString &page, const QList<UrlResult> &results)
{
    RecordTable table(page, {u"url", u"total", u"status"}, !results.isEmpty());
    for (const UrlResult &group : results) {
        table.beginRow();
        table.textCell(group.url);
        table.numberCell(group.total);
        table.beginCell();
        page += QLatin1StringView("<img height=12 width=");
        // The bar grows with the count from a visible minimum up to a cap: 1 check gives width 6,
        // 95 or more give 100.
        appendNumber(page, qMin<qint64>(group.total + 5, 100));
        page
            += group.up ? QLatin1StringView(" src=green.jpg>") : QLatin1StringView(" src=red.jpg>");
        table.endCell();
        table.endRow();
    }
    table.finish();
}

void StatusReport::writeAddressTable(QString &page, const QList<AddressFigures> &addresses)
{
    RecordTable table(page, {u"url", u"uptime", u"average ms"}, !addresses.isEmpty());
    for (const AddressFigures &address : addresses) {
        // The divisor is at least 1, so an address with no checks gives 0.0 instead of dividing by
        // zero; 3 up of 4 gives 75.0.
        const double uptime = 100.0 * static_cast<double>(address.up)
            / static_cast<double>(std::max<qint64>(address.checks, 1));
        table.beginRow();
        table.textCell(address.url);
        table.beginCell();
        page += QString::number(uptime, 'f', 1) + QLatin1StringView(" %");
        table.endCell();
        // Divides by the timed rows, not by all checks, so checks without a response time don't
        // lower the average: 251 ms over 2 timed rows is 125.5, shown as 126.
        if (address.timedRows > 0)
            table.numberCell(std::llround(
                static_cast<double>(address.sumMs) / static_cast<double>(address.timedRows)));
        else
            table.cell(u"no data");
        table.endRow();
    }
    table.finish();
}

} // namespace sentrel
