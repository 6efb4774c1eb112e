/*
 * Builds the subject and the text of one mail that covers several sites. Both split the same lines
 * by their recovered flag, so counts and lists agree; down sites take precedence in the subject
 * and come first in the text.
 */
#include "alerts/group_mail.h"

#include "base/timestamp.h"

#include <algorithm>

namespace sentrel::group_mail {

namespace {

const QString lineEnd = QStringLiteral("\r\n");

qsizetype downCount(const QList<Line> &lines)
{
    return std::count_if(
        lines.begin(), lines.end(), [](const Line &line) { return !line.recovered; });
}

QString sites(qsizetype count)
{
    return count == 1 ? QStringLiteral("1 web site") : QString::number(count) + QStringLiteral(" web sites");
}

} // namespace

// With two sites down and one recovered, down is 2 and the subject reads 2 WEB SITES ARE DOWN; the
// recovery shows only in the body. Only the count phrase goes through toUpper, so the tail stays
// as written.
QString subject(const QList<Line> &lines)
{
    const qsizetype down = downCount(lines);
    const QString tail = QStringLiteral(" - message from sentrel");
    if (down == 0)
        return sites(lines.size()).toUpper() + QStringLiteral(" HAVE RECOVERED") + tail;
    return sites(down).toUpper() + (down == 1 ? QStringLiteral(" IS DOWN") : QStringLiteral(" ARE DOWN"))
        + tail;
}

QString body(const QList<Line> &lines, const QString &when)
{
    const qsizetype down = downCount(lines);
    const qsizetype recovered = lines.size() - down;
    QString text;
    // A section without sites is left out with its heading, so an empty list gives just the
    // Checked line.
    if (down > 0) {
        text += sites(down) + (down == 1 ? QStringLiteral(" is down:") : QStringLiteral(" are down:"))
            + lineEnd + lineEnd;
        for (const Line &line : lines) {
            if (line.recovered)
                continue;
            text += line.url + QStringLiteral(": ") + line.reason;
            // An invalid time has no meaningful text, so the bracket is dropped.
            if (line.downSince.isValid())
                text += QStringLiteral(" (down since ") + timestamp::toGeneralText(line.downSince)
                    + QLatin1Char(')');
            text += lineEnd;
        }
        text += lineEnd;
    }
    if (recovered > 0) {
        text += sites(recovered)
            + (recovered == 1 ? QStringLiteral(" has recovered:") : QStringLiteral(" have recovered:"))
            + lineEnd + lineEnd;
        for (const Line &line : lines) {
            if (!line.recovered)
                continue;
            text += line.url + QStringLiteral(": up again")
                + (line.downFor.isEmpty() ? QString()
                                          : QStringLiteral(" after being down for ") + line.downFor)
                + lineEnd;
        }
        text += lineEnd;
    }
    return text + QStringLiteral("Checked ") + when + QLatin1Char('.') + lineEnd;
}

} // namespace sentrel::group_mail
