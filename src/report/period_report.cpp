// A period report written out: the HTML page and the CSV rows.
#include "report/period_report.h"

#include <QSaveFile>
#include <QStringList>
#include <QTimeZone>

#include <cmath>

namespace sentrel {

namespace {

// Empty when no check was counted, so a site without checks shows no uptime rather than 0. The
// value is rounded to three decimals: 999 up of 1000 gives "99.900", but one down check in a
// million already reads "100.000". QString::number writes a point whatever the locale, so the text
// needs no quoting in the CSV.
QString uptimeText(const PeriodFigures &figures)
{
    const std::optional<double> percent = figures.uptimePercent();
    return percent ? QString::number(*percent, 'f', 3) : QString();
}

// Rounded to whole milliseconds, halves away from zero: 12.5 gives "13". An empty text means no
// measured time, which stays distinct from a measured "0".
QString msText(const std::optional<double> &ms)
{
    return ms ? QString::number(std::llround(*ms)) : QString();
}

QString msText(const std::optional<qint64> &ms)
{
    return ms ? QString::number(*ms) : QString();
}

// A length of time as hours, minutes and seconds: "0:00:00", "26:03:09".
QString durationText(qint64 seconds)
{
    // The hours are neither padded nor wrapped into days: 93789 seconds are 26 hours (93600) and
    // 189 seconds more, so "26:03:09".
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600)
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// A CSV field, quoted as RFC 4180 has it where it must be.
QString csvField(const QString &text)
{
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"'))
        && !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    // Inner quotes are doubled before the outer ones are added; the other way round the enclosing
    // quotes would be doubled too. The text a"b,c becomes "a""b,c".
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// The page decodes this text and the rules below as Latin-1, so they must stay plain ASCII: a
// character stored here as several bytes would come out as several wrong ones. The class names are
// those that appendRow and periodReportHtml write.
const char *const style = R"css(
body { font-family: sans-serif; font-size: 11pt; color: #000; margin: 1.5em; }
h1 { font-size: 16pt; margin-bottom: 0.2em; }
h2 { font-size: 13pt; margin-top: 1.4em; }
p.period { margin-top: 0; }
table { border-collapse: collapse; width: 100%; }
th, td { border: 1px solid #999; padding: 0.25em 0.45em; }
th { background: #e8e8e8; text-align: left; }
td.n { text-align: right; font-variant-numeric: tabular-nums; }
td.url { word-break: break-all; }
tr.down td { background: #fbe3e3; }
ul.rules li { margin-bottom: 0.35em; }
@page { size: landscape; margin: 1.2cm; }
@media print {
  body { margin: 0; font-size: 9pt; }
  thead { display: table-header-group; }
  tr { page-break-inside: avoid; }
  tr.down td, th { -webkit-print-color-adjust: exact; print-color-adjust: exact; }
}
)css";

// Twelve headings in the order in which appendRow writes its cells; a column added or moved here
// has to change there too.
const QStringList headings{QStringLiteral("Site"), QStringLiteral("Address"),
    QStringLiteral("Checks"), QStringLiteral("Up"), QStringLiteral("Down"),
    QStringLiteral("Uptime %"), QStringLiteral("Incidents"), QStringLiteral("Downtime"),
    QStringLiteral("Longest downtime"), QStringLiteral("Average ms"), QStringLiteral("Median ms"),
    QStringLiteral("95th percentile ms")};

// The site text goes into the page unescaped, so callers may pass only ready HTML; appendTable
// passes a number or "All".
void appendRow(QString &page, const PeriodFigures &figures, const QString &site)
{
    // Takes its text unescaped as well, which holds for the digits, points and colons of the
    // formatted figures.
    const auto number = [&page](const QString &text) {
        page += QStringLiteral("<td class=\"n\">") + text + QStringLiteral("</td>");
    };
    // A single counted down check is enough to shade the row, and the totals row follows the same
    // rule.
    page += figures.down > 0 ? QStringLiteral("<tr class=\"down\">") : QStringLiteral("<tr>");
    // The address is free text from the database: unescaped, an & or < in it would be read as
    // markup.
    page += QStringLiteral("<td>") + site + QStringLiteral("</td><td class=\"url\">")
        + figures.url.toHtmlEscaped() + QStringLiteral("</td>");
    number(QString::number(figures.checks));
    number(QString::number(figures.up));
    number(QString::number(figures.down));
    number(uptimeText(figures));
    number(QString::number(figures.incidents));
    number(durationText(figures.downtimeSeconds));
    number(durationText(figures.longestDowntimeSeconds));
    number(msText(figures.avgMs));
    number(msText(figures.medianMs));
    number(msText(figures.p95Ms));
    page += QStringLiteral("</tr>\n");
}

void appendTable(QString &page, const QList<PeriodFigures> &rows, bool totals)
{
    page += QStringLiteral("<table>\n<thead><tr>");
    for (const QString &heading : headings)
        page += QStringLiteral("<th>") + heading + QStringLiteral("</th>");
    page += QStringLiteral("</tr></thead>\n<tbody>\n");
    // The totals carry no site id of their own, so their row would otherwise be labelled with the
    // default 0.
    for (const PeriodFigures &figures : rows)
        appendRow(page, figures, totals ? QStringLiteral("All") : QString::number(figures.idSite));
    page += QStringLiteral("</tbody>\n</table>\n");
}

// The rules of the accounting, as PeriodAccount and periodReport count.
const char *const rules = R"html(<ul class="rules">
<li>The period runs from 00:00 on its first day to 24:00 on its last, local time, or to the time
the report was made when that came first; a day on which daylight saving time begins or ends counts
its 23 or 25 hours.</li>
<li>Every check in the check log from the period counts once, up or down as the check found it
(a failing check, not yet down by the site's alert policy, counts as down). Checks made while the
log was off are not there. Checks that were inconclusive (this computer was offline) or under
maintenance are left out of every figure. Checks of one site logged within the same second count
in the order they were logged.</li>
<li>Uptime is the share of the counted checks that found the site up.</li>
<li>An incident is a run of down checks: it begins with a down check and ends with the next up
check. Its downtime runs from its first down check to that up check, or to the end of the period
when none came; the time from a left-out check to the next check does not count. Checks before
the period are not looked at: an incident that began earlier begins here with the period's first
down check. The longest downtime is that of the longest incident.</li>
<li>Response times are those of the counted checks that got an answer: their average, median and
95th percentile, the percentiles by nearest rank (the smallest time that at least half, or 95 %,
of the times do not exceed).</li>
<li>Each site of the list is reported, checked in the period or not, and every site deleted since
whose checks are in it. The totals add up the sites' checks, incidents and downtime; their
longest downtime is the longest of any site, their uptime and response times those of all
counted checks together.</li>
</ul>
)html";

} // namespace

// The comparison is exact and case-sensitive: "HTML" gives none.
std::optional<PeriodFormat> periodFormatNamed(const QString &name)
{
    if (name == QLatin1String("html"))
        return PeriodFormat::Html;
    if (name == QLatin1String("csv"))
        return PeriodFormat::Csv;
    return std::nullopt;
}

// The names are those periodFormatNamed accepts, and they also serve as the file extension in
// periodReportFileName.
QString periodFormatName(PeriodFormat format)
{
    return format == PeriodFormat::Csv ? QStringLiteral("csv") : QStringLiteral("html");
}

QString periodReportHtml(const PeriodReport &report, const QDateTime &madeUtc)
{
    const QString from = report.from.toString(Qt::ISODate);
    const QString to = report.to.toString(Qt::ISODate);
    QString page;
    // Room for the fixed text and some 400 characters a row, to save reallocations while the page
    // grows; it is only an estimate, and a longer page still fits.
    page.reserve(4096 + report.sites.size() * 400);
    page += QStringLiteral("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                           "<title>Sentrel report ")
        + from + QStringLiteral(" to ") + to + QStringLiteral("</title>\n<style>")
        + QString::fromLatin1(style) + QStringLiteral("</style>\n</head>\n<body>\n");
    page += QStringLiteral("<h1>Sentrel report</h1>\n<p class=\"period\">From ") + from
        + QStringLiteral(" to ") + to + QStringLiteral(", both included, local time (")
        + QString::fromUtf8(QTimeZone::systemTimeZoneId()).toHtmlEscaped()
        + QStringLiteral("). Made ")
        + madeUtc.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
        + QStringLiteral(".</p>\n");
    page += QStringLiteral("<h2>Sites</h2>\n");
    appendTable(page, report.sites, false);
    page += QStringLiteral("<h2>Totals</h2>\n");
    // The totals are passed as a list of one, so both tables share the same columns and
    // formatting.
    appendTable(page, {report.totals}, true);
    page += QStringLiteral("<h2>How it is counted</h2>\n") + QString::fromLatin1(rules);
    page += QStringLiteral("</body>\n</html>\n");
    return page;
}

// Holds the sites only, without a totals row, and gives durations in plain seconds where the page
// shows hours, minutes and seconds.
QString periodReportCsv(const PeriodReport &report)
{
    QString text = QString::fromLatin1(periodCsvHeader) + QStringLiteral("\r\n");
    for (const PeriodFigures &figures : report.sites) {
        // The order must match periodCsvHeader. Only the address can contain a comma, quote or
        // line break, so it alone goes through csvField. A site 3 without counted checks ends in
        // "0,0,0,,0,0,0,,,": its uptime and three response times are empty, its counts are 0.
        const QStringList fields{QString::number(figures.idSite), csvField(figures.url),
            QString::number(figures.checks), QString::number(figures.up),
            QString::number(figures.down), uptimeText(figures), QString::number(figures.incidents),
            QString::number(figures.downtimeSeconds),
            QString::number(figures.longestDowntimeSeconds), msText(figures.avgMs),
            msText(figures.medianMs), msText(figures.p95Ms)};
        text += fields.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    }
    return text;
}

// The time of making appears only in the page; the CSV ignores it.
QString periodReportText(const PeriodReport &report, PeriodFormat format, const QDateTime &madeUtc)
{
    return format == PeriodFormat::Csv ? periodReportCsv(report)
                                       : periodReportHtml(report, madeUtc);
}

QString writeReportFile(const QString &path, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    QSaveFile file(path);
    // QSaveFile collects the bytes in a temporary file and puts it in place of the target only on
    // commit. The tests stop at the first failure, so after a short write commit is not reached
    // and a report already at that path stays as it was.
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
        return QString();
    // Both values go in through one arg call: with two chained calls, a "%2" within the path would
    // be replaced by the error text.
    return QStringLiteral("The report cannot be written to %1: %2").arg(path, file.errorString());
}

// ISO dates keep the names in date order when sorted, as in "period-2024-02-01-2024-02-29.csv".
QString periodReportFileName(const QDate &from, const QDate &to, PeriodFormat format)
{
    return QStringLiteral("period-%1-%2.%3")
        .arg(from.toString(Qt::ISODate), to.toString(Qt::ISODate), periodFormatName(format));
}

} // namespace sentrel
