/*
 * Shortens a list for display: with shown at 10, twelve names give ten lines and "and 2 more". The
 * ellipsis counts towards maxNameLength.
 */
#include "base/short_list.h"

namespace sentrel {

QStringList shortList(const QStringList &names, int shown)
{
    QStringList lines;
    for (const QString &name : names.mid(0, shown))
        lines << (name.size() <= maxNameLength ? name
                                               : name.left(maxNameLength - 1) + QChar(0x2026));
    if (names.size() > shown)
        lines << QStringLiteral("and %1 more").arg(names.size() - shown);
    return lines;
}

} // namespace sentrel
