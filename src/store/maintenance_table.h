#pragma once

#include "store/maintenance_window.h"

#include <QDateTime>
#include <QList>

#include <optional>

namespace sentrel {

class SqliteConnection;

// The maintenance table: the windows in which sites are checked without
// alerts (idMaintenance, idSite or null for every site, kind weekly or once;
// days, startLocal and minutes of a weekly window; fromUtc and toUtc of a
// once window; note; snooze, 1 for a once window a snooze made). Each change
// counts up a version, by which readers know that the windows they hold are
// out of date.
class MaintenanceTable
{
public:
    static constexpr const char *tableName = "maintenance";

    explicit MaintenanceTable(SqliteConnection &connection);

    // Makes the table where it is missing.
    static void ensure(SqliteConnection &connection);

    // Every window, in the order they were added.
    QList<MaintenanceWindow> all();
    // The windows of one site, those for every site included.
    QList<MaintenanceWindow> of(qint16 idSite);
    // Adds a window and answers its id; a window that cannot be stored raises
    // StoreError (Limit) with the reason.
    qint64 add(const MaintenanceWindow &window);
    void update(const MaintenanceWindow &window);
    void remove(qint64 idMaintenance);
    // The site's own windows go with it.
    void removeSite(qint16 idSite);
    // Removes the snoozes in force at nowUtc of these sites (none: of every
    // site, those for every site included); answers how many went. Planned
    // windows stay.
    int endSnoozes(const std::optional<QList<qint16>> &idSites, const QDateTime &nowUtc);

    // Counts up with every change made through this table.
    quint64 version() const { return m_version; }

private:
    QList<MaintenanceWindow> read(const QString &condition, std::initializer_list<QVariant> values);
    static void check(const MaintenanceWindow &window);

    SqliteConnection &m_conn;
    quint64 m_version = 1;
};

} // namespace sentrel
