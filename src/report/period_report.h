#pragma once

#include "report/period_figures.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace sentrel {

// A period report as a file: one self-contained HTML page that prints well
// (the sites' table, the totals, and the rules of the accounting under
// them), or CSV with a header line and one row a site.
enum class PeriodFormat { Html, Csv };

// "html" or "csv"; none for another name.
std::optional<PeriodFormat> periodFormatNamed(const QString &name);
QString periodFormatName(PeriodFormat format);

// The CSV header line, as its columns are named.
inline constexpr const char *periodCsvHeader
    = "idSite,url,checks,up,down,uptimePercent,incidents,downtimeSeconds,"
      "longestDowntimeSeconds,avgMs,medianMs,p95Ms";

// The page, made at madeUtc (which its heading names).
QString periodReportHtml(const PeriodReport &report, const QDateTime &madeUtc);
// Every line ends in CR LF; a figure that is none is an empty field.
QString periodReportCsv(const PeriodReport &report);
QString periodReportText(const PeriodReport &report, PeriodFormat format, const QDateTime &madeUtc);

// Writes the text whole into the file, in UTF-8, or not at all: answers why
// not (empty when written).
QString writeReportFile(const QString &path, const QString &text);

// The file name the window writes a report to in the reports directory:
// "period-FROM-TO.html" or ".csv".
QString periodReportFileName(const QDate &from, const QDate &to, PeriodFormat format);

} // namespace sentrel
