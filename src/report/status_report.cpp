#include "report/status_report.h"

#include "base/clock.h"
#include "base/timestamp.h"
#include "store/m.h"
#include "store/store_error.h"

#include <QDir>
#include <QFile>
#include <QLocale>

namespace sentrel {

namespace {

const QString crlf = QStringLiteral("\r\n");

// Today is the local calendar day: [start, end) as stored UTC date-times, so
// that the index on the log's dateStamp serves the query.
QPair<QString, QString> localDayRange(const QDateTime &now)
{
    const QDate today = now.toLocalTime().date();
    return {timestamp::toStored(today.startOfDay()),
        timestamp::toStored(today.addDays(1).startOfDay())};
}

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
    page += buildUrlStatusTable(now);
    page += countToday(QStringLiteral("select count(*) as [Total Log Entries] from log"
                                      " where dateStamp >= ? and dateStamp < ?"),
        now);
    page += countToday(QStringLiteral("select count(*) as [Total Errors] from log"
                                      " where status = 0 AND dateStamp >= ? and dateStamp < ?"),
        now);
    page += countToday(QStringLiteral("select count(*) as [Total Success] from log"
                                      " where status <> 0 AND dateStamp >= ? and dateStamp < ?"),
        now);
    return page;
}

QString StatusReport::countToday(const QString &sql, const QDateTime &now)
{
    const auto [start, end] = localDayRange(now);
    SqliteStatement rows = m_store.connection().prepare(sql, {start, end});
    return buildRecordTable(rows, false);
}

QString StatusReport::buildUrlStatusTable(const QDateTime &date)
{
    const auto [start, end] = localDayRange(date);
    SqliteStatement rows = m_store.connection().prepare(
        QStringLiteral("select url,count(url) as total,status from log"
                       " where dateStamp >= ? and dateStamp < ? group by url,status"),
        {start, end});
    return buildRecordTable(rows, true);
}

QString StatusReport::buildRecordTable(SqliteStatement &rows, bool statusBars)
{
    QString table = QStringLiteral("<table width=500 border=1 cellpadding=2 cellspacing=0>") + crlf;
    bool first = true;
    bool darker = true;
    while (rows.next()) {
        const int fields = rows.columnCount();
        if (first) {
            table += QStringLiteral("<tr>") + crlf;
            for (int i = 0; i < fields; ++i)
                table += QStringLiteral("   <td>") + rows.columnName(i).toHtmlEscaped()
                    + QStringLiteral("</td>") + crlf;
            table += QStringLiteral("</tr>") + crlf;
            first = false;
        }
        table += QStringLiteral("<tr bgcolor=#")
            + (darker ? QStringLiteral("d0d0d0") : QStringLiteral("e0e0e0")) + QStringLiteral(">")
            + crlf;
        darker = !darker;
        int barWidth = 0;
        for (int i = 0; i < fields; ++i) {
            const QString name = rows.columnName(i);
            QString cell = rows.isNull(i) ? QString() : rows.text(i).toHtmlEscaped();
            if (statusBars && name == QLatin1String("total"))
                barWidth = qMin(static_cast<int>(rows.integer(i)) + 5, 100);
            if (statusBars && name == QLatin1String("status"))
                cell = QStringLiteral("<img height=12 width=") + QString::number(barWidth)
                    + (rows.integer(i) != 0 ? QStringLiteral(" src=green.jpg>")
                                            : QStringLiteral(" src=red.jpg>"));
            table += QStringLiteral("   <td>") + cell + QStringLiteral("</td>") + crlf;
        }
        table += QStringLiteral("</tr>") + crlf;
    }
    table += QStringLiteral("</table>") + crlf;
    return table;
}

} // namespace sentrel
