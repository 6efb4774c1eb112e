/*
 * Answers which maintenance windows cover a site, or which sites are covered, from a cached copy
 * of the store's windows. Each query first calls refresh(), which compares version numbers and
 * rereads only on a difference.
 */
#include "engine/maintenance_schedule.h"

#include "store/store.h"

namespace sentrel {

MaintenanceSchedule::MaintenanceSchedule(m &store) : m_store(store) { }

void MaintenanceSchedule::refresh()
{
    // A handful of rows, read again only after a change.
    if (m_version == m_store.maintenanceVersion())
        return;
    m_windows = m_store.maintenanceWindows();
    // Set only after the read, so a read that throws leaves the old version and the next query
    // tries again.
    m_version = m_store.maintenanceVersion();
}

bool MaintenanceSchedule::hasWindows()
{
    refresh();
    return !m_windows.isEmpty();
}

std::optional<MaintenanceSchedule::Covering> MaintenanceSchedule::coveringAt(
    qint16 idSite, const QDateTime &nowUtc)
{
    refresh();
    // The first match in list order wins, even if a later window lasts longer.
    for (const MaintenanceWindow &window : std::as_const(m_windows)) {
        if (!window.appliesTo(idSite))
            continue;
        if (const std::optional<maintenance::Span> span = maintenance::spanAt(window, nowUtc, m_zone))
            return Covering{window, *span};
    }
    return std::nullopt;
}

MaintenanceSchedule::Covered MaintenanceSchedule::coveredAt(const QDateTime &nowUtc)
{
    refresh();
    Covered covered;
    for (const MaintenanceWindow &window : std::as_const(m_windows)) {
        if (covered.everySite)
            break;
        if (window.idSite && covered.sites.contains(*window.idSite))
            continue;
        if (!maintenance::spanAt(window, nowUtc, m_zone))
            continue;
        if (window.idSite)
            covered.sites.insert(*window.idSite);
        else
            covered.everySite = true;
    }
    // Emptied so that the defaulted operator== finds two all-site results equal, whichever single
    // sites were collected first.
    if (covered.everySite)
        covered.sites.clear();
    return covered;
}

} // namespace sentrel
