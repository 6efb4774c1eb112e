#pragma once

#include "engine/maintenance_time.h"
#include "store/maintenance_window.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QTimeZone>

#include <optional>

namespace sentrel {

class m;

// The maintenance windows of the store as the checks and the windows ask for
// them: which window covers a site at a moment, in the local time zone (the
// system's, or one a test sets). The windows are read again whenever the
// store has changed them, so a window added or removed counts at once.
class MaintenanceSchedule
{
public:
    explicit MaintenanceSchedule(m &store);

    void setTimeZone(const QTimeZone &zone) { m_zone = zone; }
    const QTimeZone &timeZone() const { return m_zone; }

    // The window covering the site at nowUtc, with the stretch it covers;
    // none outside every window. Raises StoreError when the windows cannot be read.
    struct Covering
    {
        MaintenanceWindow window;
        maintenance::Span span;
    };
    std::optional<Covering> coveringAt(qint16 idSite, const QDateTime &nowUtc);
    bool covers(qint16 idSite, const QDateTime &nowUtc) { return coveringAt(idSite, nowUtc).has_value(); }

    // The sites inside a window at a moment: every site, or those named.
    struct Covered
    {
        bool everySite = false;
        QSet<qint16> sites;

        bool contains(qint16 idSite) const { return everySite || sites.contains(idSite); }
        bool operator==(const Covered &other) const = default;
    };
    Covered coveredAt(const QDateTime &nowUtc);
    // True when the store holds any window at all.
    bool hasWindows();

private:
    void refresh();

    m &m_store;
    QTimeZone m_zone = QTimeZone::systemTimeZone();
    quint64 m_version = 0; // of the windows held; 0: none read yet
    QList<MaintenanceWindow> m_windows;
};

} // namespace sentrel
