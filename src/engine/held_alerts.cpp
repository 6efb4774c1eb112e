#include "engine/held_alerts.h"

#include <algorithm>

namespace sentrel {

const HeldAlerts::Entry *HeldAlerts::find(qint16 idSite) const
{
    const auto found = m_entries.constFind(idSite);
    return found == m_entries.constEnd() ? nullptr : &*found;
}

QList<HeldAlerts::Entry> HeldAlerts::takeWhere(const std::function<bool(const Entry &)> &release)
{
    QList<Entry> taken;
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (release(*it)) {
            taken.append(*it);
            it = m_entries.erase(it);
        } else {
            ++it;
        }
    }
    std::sort(taken.begin(), taken.end(),
        [](const Entry &a, const Entry &b) { return a.alert.idSite < b.alert.idSite; });
    return taken;
}

void HeldAlerts::holdAwaitingOn(qint16 parent)
{
    for (Entry &entry : m_entries) {
        if ((entry.hold == Hold::AwaitingParent || entry.hold == Hold::AwaitingOwnCheck)
            && entry.parent == parent)
            entry.hold = Hold::Parent;
    }
}

void HeldAlerts::leaveToOwnChecks(qint16 parent, const QSet<qint16> &unchecked)
{
    for (Entry &entry : m_entries) {
        if (entry.hold != Hold::Maintenance && entry.parent == parent
            && unchecked.contains(entry.alert.idSite))
            entry.hold = Hold::AwaitingOwnCheck;
    }
}

} // namespace sentrel
