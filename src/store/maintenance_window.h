#pragma once

#include <QDateTime>
#include <QString>
#include <QTime>

#include <optional>

namespace sentrel {

// One maintenance window, a row of the maintenance table: a time in which a
// site (or every site) is checked and logged as usual but raises no alert.
// Weekly windows repeat on their days at a local time of day; once windows
// lie between two UTC instants.
struct MaintenanceWindow
{
    enum class Kind { Weekly, Once };

    // Days of the week as Qt counts them (Monday 1 ... Sunday 7), as bits 1 << day.
    using Days = unsigned;
    static constexpr Days everyDay = 0xFE;
    // A weekly window lasts a week at the most.
    static constexpr int maxMinutes = 7 * 24 * 60;

    qint64 id = 0; // idMaintenance; 0 before the store has it
    std::optional<qint16> idSite; // none: every site
    Kind kind = Kind::Weekly;
    // Weekly: the days it starts on, its start in local time and its length.
    Days days = 0;
    QTime startLocal;
    int minutes = 0;
    // Once: from fromUtc up to (not including) toUtc.
    QDateTime fromUtc;
    QDateTime toUtc;
    QString note;
    // A once window made by a snooze ("Snooze alerts"): the next snooze of
    // its site takes its place and "Resume alerts" ends it. A planned window
    // is changed only where the windows are edited.
    bool snooze = false;

    bool appliesTo(qint16 site) const { return !idSite || *idSite == site; }
};

namespace maintenance_text {

// "weekly" and "once", as the kind column holds them.
QString kindName(MaintenanceWindow::Kind kind);
std::optional<MaintenanceWindow::Kind> kindFromName(const QString &name);
// "Mon,Tue,..." in the order of the week; parses the same, in any letter case
// and with blanks, and answers none for an unknown day or an empty list.
QString daysText(MaintenanceWindow::Days days);
std::optional<MaintenanceWindow::Days> daysFromText(const QString &text);
// Why a window cannot be stored, or empty when it can.
QString problemWith(const MaintenanceWindow &window);

} // namespace maintenance_text
} // namespace sentrel
