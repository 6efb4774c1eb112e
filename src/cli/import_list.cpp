// A plain list: one address a line; blank lines and lines starting with "#"
// are passed over.
#include "cli/import_rows.h"

namespace sentrel::cli {

ImportRows readList(const QString &text)
{
    ImportRows rows;
    int line = 0;
    for (QStringView each : QStringView(text).split(u'\n')) {
        ++line;
        const QStringView url = each.trimmed();
        if (url.isEmpty() || url.startsWith(u'#'))
            continue;
        if (!addEntry(rows, line, url.toString()))
            return rows;
    }
    return rows;
}

} // namespace sentrel::cli
