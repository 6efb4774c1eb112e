/*
 * Runs an import or an export for the command line and turns the outcome into an exit code. An
 * import is first planned against the store, then applied unless it is a dry run; the plan's lines
 * are printed last, so a failed import prints no ADD line. An export is built whole in memory
 * before any of it is written. Results go to stdout, notes and failures to stderr, so stdout can
 * be piped.
 */
#include "cli/import_command.h"

#include "cli/command_line.h"
#include "cli/site_export.h"
#include "cli/site_import.h"
#include "store/store.h"
#include "store/store_error.h"
#include "store/text_files.h"

#include <QDir>

#include <cstdio>

namespace sentrel::cli {

namespace {

void printLine(std::FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toLocal8Bit();
    // The size is passed along with the bytes, so a percent sign in an address is plain text and
    // no format.
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
    std::fputc('\n', stream);
}

} // namespace

int runImport(m &store, const QString &fileName, bool dryRun)
{
    const QString shown = QDir::toNativeSeparators(fileName);
    const ImportPlan plan = planImportFile(fileName, store);
    if (!plan.error.isEmpty()) {
        printLine(stderr, QStringLiteral("sentrel: cannot import %1: %2").arg(shown, plan.error));
        return exitFailure;
    }
    // The notes are printed before the sites are added, so they show even when the adding then
    // fails.
    for (const QString &note : plan.notes)
        printLine(stderr, QStringLiteral("sentrel: %1").arg(note));
    if (!dryRun) {
        try {
            applyImport(plan, store);
        } catch (const std::exception &failure) {
            printLine(stderr,
                QStringLiteral("sentrel: the sites of %1 could not be added, none was: %2")
                    .arg(shown, QString::fromUtf8(failure.what())));
            return exitFailure;
        }
    }
    for (const QString &line : plan.lines())
        printLine(stdout, line);
    std::fflush(stdout);
    return exitSuccess;
}

int runExport(m &store, const QString &fileName)
{
    try {
        const QByteArray content = exportFor(fileName, store);
        // No summary line follows on this path: it would become part of the CSV.
        if (fileName == u"-") {
            std::fwrite(content.constData(), 1, static_cast<size_t>(content.size()), stdout);
            std::fflush(stdout);
            return exitSuccess;
        }
        text_files::writeBytes(fileName, content);
        printLine(stdout,
            QStringLiteral("%1 sites exported to %2")
                .arg(store.sites().size())
                .arg(QDir::toNativeSeparators(fileName)));
        return exitSuccess;
    } catch (const std::exception &failure) {
        printLine(stderr,
            QStringLiteral("sentrel: cannot export to %1: %2")
                .arg(QDir::toNativeSeparators(fileName), QString::fromUtf8(failure.what())));
        return exitFailure;
    }
}

} // namespace sentrel::cli
