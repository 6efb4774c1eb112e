/*
 * Reads a site's expected statuses into closed ranges and tests a status against them. One bad
 * part discards every range and sets the error, by which expects tells an empty text, which
 * accepts any status, from an unreadable one, which accepts none.
 */
#include "base/status_ranges.h"

#include <QStringList>

namespace sentrel {

namespace {

// A status code as HTTP writes it: three digits, 100 to 599.
std::optional<int> statusOf(QStringView text)
{
    bool ok = false;
    const int code = text.trimmed().toInt(&ok);
    // The length test refuses what toInt would take as 200, such as "0200" or "+200".
    if (!ok || text.trimmed().size() != 3 || code < 100 || code > 599)
        return std::nullopt;
    return code;
}

} // namespace

StatusRanges StatusRanges::parse(const QString &text)
{
    StatusRanges ranges;
    for (QStringView part : QStringView(text).split(u',')) {
        part = part.trimmed();
        if (part.isEmpty())
            continue;
        const qsizetype dash = part.indexOf(u'-');
        // A single code becomes a range of one, "301" giving 301 to 301. In "200-250-299" the
        // upper part is "250-299", which is no number, so the text is refused.
        const auto from = statusOf(dash < 0 ? part : part.left(dash));
        const auto to = dash < 0 ? from : statusOf(part.mid(dash + 1));
        if (!from || !to || *to < *from) {
            ranges.m_ranges.clear();
            ranges.m_error = QStringLiteral("\"%1\" is not a status code or a range such as"
                                            " 200-299")
                                 .arg(part.left(40));
            return ranges;
        }
        ranges.m_ranges.append({*from, *to});
    }
    return ranges;
}

bool StatusRanges::expects(int status) const
{
    if (m_ranges.isEmpty())
        return !m_error;
    for (const Range &range : m_ranges) {
        if (status >= range.from && status <= range.to)
            return true;
    }
    return false;
}

QString StatusRanges::unexpectedText(int status)
{
    return QStringLiteral("HTTP status %1 is not expected").arg(status);
}

} // namespace sentrel
