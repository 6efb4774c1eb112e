// --evidence: the evidence of a site's failed checks, as a list or one whole.
#include "cli/evidence_command.h"

#include "cli/command_line.h"
#include "store/store.h"

namespace sentrel::cli {

namespace {

// A text on one line: line breaks and tabs become blanks.
QString oneLine(QString text)
{
    for (QChar &ch : text) {
        if (ch.unicode() < 0x20)
            ch = QLatin1Char(' ');
    }
    return text;
}

} // namespace

QByteArray evidenceLine(const Evidence &evidence)
{
    const QString status
        = evidence.httpStatus ? QString::number(*evidence.httpStatus) : QStringLiteral("-");
    // Local time with its offset, so that a time in the hour a clock change
    // repeats reads as one moment.
    const QDateTime local = evidence.at.toLocalTime();
    const QString at = local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODate);
    return (at + QLatin1Char(' ')
        + evidenceKindName(evidence.kind) + QLatin1Char(' ') + status + QLatin1Char(' ')
        + oneLine(evidence.reason) + QLatin1Char(' ') + QString::number(evidence.bodyBytes))
        .toUtf8();
}

CommandOutput evidenceCommand(m &store, qint16 idSite, int shown)
{
    CommandOutput output;
    if (!store.site(idSite)) {
        output.exitCode = exitFailure;
        output.err = QStringLiteral("There is no site %1.").arg(idSite);
        return output;
    }
    const QList<Evidence> rows = store.evidenceList(idSite);
    if (shown == 0) {
        for (const Evidence &evidence : rows)
            output.out += evidenceLine(evidence) + '\n';
        return output;
    }
    const std::optional<Evidence> whole
        = shown <= rows.size() ? store.evidence(rows.at(shown - 1).id) : std::nullopt;
    if (!whole) {
        output.exitCode = exitFailure;
        output.err = QStringLiteral("Site %1 has no evidence number %2: it has %3.")
                         .arg(idSite)
                         .arg(shown)
                         .arg(rows.size());
        return output;
    }
    if (!whole->statusLine.isEmpty())
        output.out += whole->statusLine.toUtf8() + '\n';
    QByteArray headers = whole->headers;
    output.out += headers.replace("\r\n", "\n");
    output.out += '\n';
    output.out += whole->body;
    if (!whole->body.isEmpty() && !whole->body.endsWith('\n'))
        output.out += '\n';
    return output;
}

} // namespace sentrel::cli
