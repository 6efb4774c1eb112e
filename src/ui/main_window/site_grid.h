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

class QKeyEvent;
class QPoint;
class QTableWidget;
class QWidget;

namespace sentrel {

namespace timestamp {
class GeneralTextFormatter;
}

class m;

// The site grid `grid1`: one row per site with its up and down counts and the
// time of its last test. The URL cell's colour shows the site's state, and a
// screen reader hears the state in words after the address. Rows are found by
// their site's id, which the hidden first column holds. A left press on a row
// or Return asks for its site's editor, Delete for its deletion; a row's
// tooltip tells its site's last measures, its context menu accepts the page
// and snoozes the chosen sites' alerts. A site inside a maintenance window
// shows as under maintenance.
class SiteGrid : public QObject
{
    Q_OBJECT
public:
    // The grid, a control of parent's, on the sites of store; passRunning
    // answers whether a check pass runs now.
    SiteGrid(m &store, std::function<bool()> passRunning, QWidget &parent);

    QTableWidget &table() const { return *m_grid1; }

    // setupGrid: the columns and their header, and no row.
    void setUp();
    // One row per site, in the order given (fillGrid), then each URL cell
    // coloured by its site's state (colorAllRows), keeping the current row for
    // the keyboard: the same site's row, or the row at the same place when that
    // site is gone.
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

    // The row showing the site; -1 when none does.
    int rowOf(qint16 idSite) const;
    // The site a row shows.
    qint16 idAtRow(int row) const;

    // The store is going away: the grid reads nothing more from it, and its
    // rows answer no key, press or menu.
    void releaseStore();

    // The sites inside a maintenance window now: the rows whose state that
    // changes are coloured again.
    void showMaintenance(const MaintenanceSchedule::Covered &covered);
    // The sites of the chosen rows, else of the row given.
    QList<qint16> chosenSites(int row) const;

Q_SIGNALS:
    // A left press on a row, or Return on the current one.
    void editRequested(qint16 idSite);
    // Delete on the current row.
    void deleteRequested(qint16 idSite);
    // The context menu's snooze entries, for the chosen sites.
    void snoozeRequested(const QList<qint16> &idSites, mute::Choice until);
    void resumeRequested(const QList<qint16> &idSites);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // How a URL cell shows its site: its colour and the word a reader hears.
    struct Look
    {
        quint32 colour; // red | green << 8 | blue << 16
        const char *word;
    };
    Look lookOf(const Site &record) const;
    static const Look inactiveLook;

    void refreshRow(const Site &record, timestamp::GeneralTextFormatter &dates,
        const std::optional<int> &warnDays);
    void showLook(int row, const Look &look);
    bool keyPressed(const QKeyEvent &key);
    void showMeasures(const QPoint &at, const QPoint &globalAt);
    // "held: <url> is down" and a line end while the site's down alerts wait
    // for the site it depends on; empty otherwise.
    QString heldText(const Site &record) const;

    m *m_store;
    std::function<bool()> m_passRunning;
    QTableWidget *m_grid1;
    QObject *m_viewport;
    QHash<qint16, int> m_rowOfSite;
    QHash<qint16, Site> m_rowsToRefresh;
    // The grid was refilled while a pass ran: the pass's sites may hold counts
    // from before an edit, so its rows are read from the store.
    bool m_refilledInPass = false;
    QTimer m_rowRefresh;
    MaintenanceSchedule::Covered m_covered; // the sites inside a window, as shown
};

} // namespace sentrel
