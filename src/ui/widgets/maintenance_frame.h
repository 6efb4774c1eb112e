#pragma once

#include "store/maintenance_window.h"
#include "store/site_record.h"

#include <QGroupBox>
#include <QList>
#include <QTimeZone>

#include <optional>

class QPushButton;
class QTableWidget;

namespace sentrel {

class m;

// A frame listing maintenance windows, with Add, Edit and Remove: those of
// one site (the site editor's, where the windows for every site show too,
// to be changed in Setup), or every window of every site (Setup's). What it
// changes is stored at once.
class MaintenanceFrame : public QGroupBox
{
    Q_OBJECT
public:
    explicit MaintenanceFrame(m &store, QWidget *parent = nullptr);

    // The times the windows are shown and typed in: the system's zone unless set.
    void setTimeZone(const QTimeZone &zone) { m_zone = zone; }
    // Lists the windows of site (as stored: its address names it).
    void showSite(const Site &site);
    // Lists every window, each with the site it is for.
    void showEverySite();
    // Reads the windows again.
    void reload();

    // How a window reads in the list: "Mon,Tue at 02:30 for 1 hour",
    // "2026-03-10 12:00 to 2026-03-10 13:00", "from 2026-03-10 12:00 with no end"
    // ("until resumed" for a snooze).
    static QString describe(const MaintenanceWindow &window, const QTimeZone &zone);

private:
    void addWindow();
    void editWindow();
    void removeWindow();
    void openDialog(const MaintenanceWindow &window);
    // The window of the chosen row, when this frame may change it.
    std::optional<MaintenanceWindow> chosen() const;
    void showChoice();

    m &m_store;
    QTimeZone m_zone = QTimeZone::systemTimeZone();
    std::optional<Site> m_site; // none: every site's windows
    QList<Site> m_sites; // the sites a window may be for
    QList<MaintenanceWindow> m_windows; // by row
    QTableWidget *m_list = nullptr;
    QPushButton *m_edit = nullptr;
    QPushButton *m_remove = nullptr;
};

} // namespace sentrel
