#pragma once

#include "report/status_report.h"
#include "support/store_fixture.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QStringList>

#include <string>
#include <vector>

namespace sentrel::test {

// A store with a check log, moved to a chosen local day, and a program
// directory holding the two bar pictures the report copies beside itself.
class ReportTest : public StoreTest
{
protected:
    static constexpr const char *crlf = "\r\n";
    static inline const QDate today{2026, 6, 10};

    ReportTest()
    {
        changeSettings(*store, [](Settings &values) { values.logChecks = true; });
        QDir(dir.path()).mkdir(QStringLiteral("images"));
        writeBytes(dir.file(QStringLiteral("images/green.jpg")), "green picture");
        writeBytes(dir.file(QStringLiteral("images/red.jpg")), "red picture");
        clock.setNowUtc(reportTime);
    }

    // A local time of day, dayOffset days from today, as the clock's UTC time.
    static QDateTime localAt(int dayOffset, const QTime &time)
    {
        return QDateTime(today.addDays(dayOffset), time, Qt::LocalTime).toUTC();
    }

    // Logs checks of url at a moment, then puts the clock back to the report time.
    void logAt(const QDateTime &utc, const QString &url, bool status, int count = 1,
        std::optional<qint64> responseMs = std::nullopt)
    {
        clock.setNowUtc(utc);
        for (int i = 0; i < count; ++i)
            store->writeLog(1, url, status, status ? 0 : 404, QString(), QString(),
                {responseMs, responseMs ? std::optional(200) : std::nullopt, std::nullopt});
        clock.setNowUtc(reportTime);
    }

    // The same for a check made inside a maintenance window.
    void logInWindowAt(const QDateTime &utc, const QString &url, bool status)
    {
        clock.setNowUtc(utc);
        store->connection().run(QStringLiteral("insert into log (idSite, url, status, errCode,"
                                               " dateStamp, maintenance) values (1, ?, ?, 0, now(), 1)"),
            {url, status});
        clock.setNowUtc(reportTime);
    }

    static void writeBytes(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        file.write(bytes);
    }

    static QByteArray readBytes(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QString reportPath() const { return dir.path() + QStringLiteral("/reports/report.html"); }

    // Writes the report and answers the lines of the file. Every line ends in
    // CR LF, the last one too.
    QStringList reportLines()
    {
        const QString path = StatusReport(*store).createReport();
        EXPECT_EQ(path, reportPath());
        const QByteArray bytes = readBytes(reportPath());
        EXPECT_TRUE(bytes.endsWith(crlf));
        EXPECT_EQ(bytes.count('\n'), bytes.count(crlf)) << "a line end that is not CR LF";
        QStringList lines = QString::fromUtf8(bytes).split(QLatin1String(crlf));
        lines.removeLast();
        return lines;
    }

    QString reportTimeLine() const
    {
        const QDateTime local = reportTime.toLocalTime();
        const QLocale locale;
        return QStringLiteral("REPORT TIME: ") + locale.toString(local.date(), QLocale::LongFormat)
            + QLatin1Char(' ') + locale.toString(local.time(), QLocale::LongFormat);
    }

    // One of the three totals tables.
    static QStringList countTable(const QString &name, int count)
    {
        return {QStringLiteral("<table width=500 border=1 cellpadding=2 cellspacing=0>"),
            QStringLiteral("<tr>"), QStringLiteral("   <td>") + name + QStringLiteral("</td>"),
            QStringLiteral("</tr>"), QStringLiteral("<tr bgcolor=#d0d0d0>"),
            QStringLiteral("   <td>") + QString::number(count) + QStringLiteral("</td>"),
            QStringLiteral("</tr>"), QStringLiteral("</table>")};
    }

    static QStringList totals(int all, int errors, int success)
    {
        return countTable(QStringLiteral("Total Log Entries"), all)
            + countTable(QStringLiteral("Total Errors"), errors)
            + countTable(QStringLiteral("Total Success"), success);
    }

    // The table of each address's uptime and average response time: rows of
    // url, uptime and average cells.
    static QStringList addressTable(const QList<QStringList> &rows)
    {
        QStringList lines{QStringLiteral("<table width=500 border=1 cellpadding=2 cellspacing=0>")};
        if (!rows.isEmpty())
            lines << QStringLiteral("<tr>") << QStringLiteral("   <td>url</td>")
                  << QStringLiteral("   <td>uptime</td>")
                  << QStringLiteral("   <td>average ms</td>") << QStringLiteral("</tr>");
        bool dark = true;
        for (const QStringList &cells : rows) {
            lines << (dark ? QStringLiteral("<tr bgcolor=#d0d0d0>")
                           : QStringLiteral("<tr bgcolor=#e0e0e0>"));
            dark = !dark;
            for (const QString &cell : cells)
                lines << QStringLiteral("   <td>") + cell + QStringLiteral("</td>");
            lines << QStringLiteral("</tr>");
        }
        return lines << QStringLiteral("</table>");
    }

    // Lines as a vector of std::string, for readable differences.
    static std::vector<std::string> shown(const QStringList &lines)
    {
        std::vector<std::string> out;
        for (const QString &line : lines)
            out.push_back(line.toStdString());
        return out;
    }

    const QDateTime reportTime = localAt(0, QTime(15, 45, 20));
};

} // namespace sentrel::test
