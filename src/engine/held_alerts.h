#pragma once

#include "engine/alert_policy.h"

#include <QHash>
#include <QList>
#include <QSet>

#include <functional>
#include <optional>

namespace sentrel {

// The down alerts the checks hold back, one per site, until what holds them
// ends: the site's maintenance window, or the down state of the site it
// depends on. Kept while the program runs; a held alert counts as not sent,
// so after a restart the site's next failed check raises it.
class HeldAlerts
{
public:
    enum class Hold {
        Maintenance, // a check inside a window found the site down
        Parent, // the site it depends on is down
        AwaitingParent, // that site's check in the same pass is not recorded yet
        // That site is up again, and the site's own check in the same pass is
        // still to come: that check raises the alert if the site is down yet.
        AwaitingOwnCheck,
    };

    struct Entry
    {
        SiteAlert alert;
        Hold hold = Hold::Maintenance;
        qint16 parent = 0; // the site depended on, for Parent and AwaitingParent
        bool turned = false; // the site's turn to down has not been announced
    };

    bool isEmpty() const { return m_entries.isEmpty(); }
    const Entry *find(qint16 idSite) const;
    void put(const Entry &entry) { m_entries.insert(entry.alert.idSite, entry); }
    void drop(qint16 idSite) { m_entries.remove(idSite); }
    void clear() { m_entries.clear(); }
    // Takes out the entries that answer true, in site order.
    QList<Entry> takeWhere(const std::function<bool(const Entry &)> &release);
    // Holds on parent, down, the entries that wait for its check or were left
    // to their own.
    void holdAwaitingOn(qint16 parent);
    // Leaves the entries held on parent, now up, of the sites in unchecked to
    // those sites' own checks.
    void leaveToOwnChecks(qint16 parent, const QSet<qint16> &unchecked);

private:
    QHash<qint16, Entry> m_entries;
};

} // namespace sentrel
