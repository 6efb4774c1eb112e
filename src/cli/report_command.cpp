// --report: a period report of every site, as HTML or CSV.
#include "cli/report_command.h"

#include "cli/command_line.h"
#include "report/period_report.h"
#include "store/store.h"


namespace sentrel::cli {

CommandOutput reportCommand(m &store, const QDate &from, const QDate &to, const QString &format,
    const QString &outputFile, const QDateTime &nowUtc)
{
    CommandOutput output;
    const PeriodReport report = periodReport(store.connection(), from, to, nowUtc);
    // A format name that periodFormatNamed does not know falls back to HTML rather than failing.
    const QString text
        = periodReportText(report, periodFormatNamed(format).value_or(PeriodFormat::Html), nowUtc);
    if (outputFile.isEmpty()) {
        output.out = text.toUtf8();
        return output;
    }
    // writeReportFile answers with the error text, and an empty answer means the file was written.
    // Either way the report itself stays out of output.out.
    output.err = writeReportFile(outputFile, text);
    if (!output.err.isEmpty())
        output.exitCode = exitFailure;
    return output;
}

} // namespace sentrel::cli
