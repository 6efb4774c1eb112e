// --report: a period report of every site, as HTML or CSV.
#include "cli/report_command.h"

#include "cli/command_line.h"
#include "report/period_report.h"
#include "store/store.h"

#include <QSaveFile>

namespace sentrel::cli {

CommandOutput reportCommand(m &store, const QDate &from, const QDate &to, const QString &format,
    const QString &outputFile, const QDateTime &nowUtc)
{
    CommandOutput output;
    const PeriodReport report = periodReport(store.connection(), from, to);
    const QByteArray text
        = periodReportText(report, periodFormatNamed(format).value_or(PeriodFormat::Html), nowUtc)
              .toUtf8();
    if (outputFile.isEmpty()) {
        output.out = text;
        return output;
    }
    QSaveFile file(outputFile);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
        output.exitCode = exitFailure;
        output.err = QStringLiteral("The report cannot be written to %1: %2")
                         .arg(outputFile, file.errorString());
    }
    return output;
}

} // namespace sentrel::cli
