#pragma once

#include "engine/maintenance_schedule.h"
#include "engine/mute.h"
#include "store/site_record.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QTimer>

#include <functional>
#include <optional>

class QAction;
class QKeyEvent;
class QLabel;
class QPoint;
class QTableView;
class QWidget;

namespace sentrel {

class SiteFilterProxy;
class SiteTableModel;
class m;

// What the grid's menu and keys do to the sites of the rows selected.
enum class SiteAction { Activate, Deactivate, SetInterval, SetTags, CheckNow, Delete };

// The site grid `grid1`: a view of a table model of the sites (one row per
// site with its up and down counts and the time of its last test) through a
// proxy that filters by address or tag and sorts by a column. The URL cell's
// colour shows the site's state, and a screen reader hears the state in
// words after the address. A result repaints its row alone.
//
// A plain left press on a row, or Return, asks for its site's editor; Ctrl
// and Shift with a press, and Ctrl+A, select many rows, on which the context
// menu and the keys act (Activate, Deactivate, Set Interval..., Set Tags...,
// Check Now, Delete). A header click sorts by its column, again the other way
// round; the header's menu also sorts by state. A row's tooltip tells its
// site's last measures, and whether its down alerts are held for the site it
// depends on. The context menu also snoozes the selected sites' alerts and
// resumes them; a site inside a maintenance window shows as under maintenance.
class SiteGrid : public QObject
{
    Q_OBJECT
public:
    // The grid, a control of parent's, on the sites of store; passRunning
    // answers whether a check pass runs now.
    SiteGrid(m &store, std::function<bool()> passRunning, QWidget &parent);

    QTableView &table() const { return *m_grid1; }
    // "n of m sites shown", for the footer.
    QLabel &shownLabel() const { return *m_lblSitesShown; }
    SiteFilterProxy &proxy() const { return *m_proxy; }

    // setupGrid: the columns and their header, and no row.
    void setUp();
    // One row per site, in the order given (fillGrid), then each URL cell
    // coloured by its site's state (colorAllRows), keeping the current row for
    // the keyboard and the selection: the same sites' rows, or the row at the
    // same place when the current site is gone.
    void refill(const QList<Site> &sites);
    void fill(const QList<Site> &sites);
    void colourAll(const QList<Site> &sites);
    // The counts, time and colour of one site's row, read from the store.
    void refreshSite(qint16 id);
    // The rows of recorded sites are refreshed together on the next event-loop
    // turn; a refill during a pass has them read from the store instead.
    void refreshSoon(const Site &recorded);
    void refreshPending();
    void brighten(qint16 idSite, bool bAction);

    // Keeps the rows whose address or tags hold the text.
    void setFilterText(const QString &text);
    // The site's row in the table of every site (not as filtered and sorted);
    // -1 when none shows it.
    int rowOf(qint16 idSite) const;
    // The site a row of the view shows.
    qint16 idAtRow(int row) const;
    // The sites of the rows selected, in the view's order; the current row's
    // when none is selected.
    QList<qint16> selectedIds() const;
    QAction *action(SiteAction which) const { return m_actions.value(which); }

    // The sites inside a maintenance window now: the rows whose state that
    // changes are coloured again.
    void showMaintenance(const MaintenanceSchedule::Covered &covered);

    // The store is going away: the grid reads nothing more from it, and its
    // rows answer no key, press or menu.
    void releaseStore();

Q_SIGNALS:
    // A left press on a row, or Return on the current one.
    void editRequested(qint16 idSite);
    // An action of the menu or the keys on these sites.
    void actionRequested(SiteAction action, const QList<qint16> &idSites);
    // The context menu's snooze entries, for the sites of the rows selected.
    void snoozeRequested(const QList<qint16> &idSites, mute::Choice until);
    void resumeRequested(const QList<qint16> &idSites);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void addActions();
    void refreshRow(const Site &record);
    bool keyPressed(const QKeyEvent &key);
    void showMeasures(const QPoint &at, const QPoint &globalAt);
    // "held: <url> is down" and a line end while the site's down alerts wait
    // for the site it depends on; empty otherwise.
    QString heldText(const Site &record) const;
    void showHeaderMenu(const QPoint &at);
    void showShown();
    void runAction(SiteAction which);

    m *m_store;
    std::function<bool()> m_passRunning;
    QTableView *m_grid1;
    SiteTableModel *m_model;
    SiteFilterProxy *m_proxy;
    QObject *m_viewport;
    QLabel *m_lblSitesShown;
    QHash<SiteAction, QAction *> m_actions;
    QHash<qint16, Site> m_rowsToRefresh;
    // The grid was refilled while a pass ran: the pass's sites may hold counts
    // from before an edit, so its rows are read from the store.
    bool m_refilledInPass = false;
    QTimer m_rowRefresh;
};

} // namespace sentrel
