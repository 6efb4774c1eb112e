/*
 * Turns a snooze into one maintenance window per site and ends such windows again; the store holds
 * all the state.
 */
#include "engine/snooze.h"

#include "store/sqlite_connection.h"
#include "store/store.h"

namespace sentrel::snooze {

void snoozeSites(m &store, const QList<qint16> &idSites, mute::Choice until,
    const QDateTime &nowUtc, const QTimeZone &zone)
{
    // Drops the milliseconds: 12:00:00.750 becomes 12:00:00, and the same whole second ends the
    // old snoozes and begins the new ones.
    const QDateTime from = QDateTime::fromSecsSinceEpoch(nowUtc.toSecsSinceEpoch(), QTimeZone::utc());
    const QDateTime to = mute::endOf(until, from, zone);
    // Opened before the old snoozes end, so that their ending and the new windows are committed
    // together.
    SqliteTransaction transaction(store.connection());
    store.endSnoozes(idSites, from);
    for (const qint16 idSite : idSites) {
        MaintenanceWindow window;
        window.idSite = idSite;
        window.kind = MaintenanceWindow::Kind::Once;
        window.fromUtc = from;
        window.toUtc = to;
        window.note = note;
        window.snooze = true;
        store.addMaintenanceWindow(window);
    }
    transaction.commit();
}

int resumeSites(m &store, const std::optional<QList<qint16>> &idSites, const QDateTime &nowUtc)
{
    return store.endSnoozes(idSites, nowUtc);
}

} // namespace sentrel::snooze
