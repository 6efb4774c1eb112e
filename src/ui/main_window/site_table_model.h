#pragma once

#include "base/site_state.h"
#include "engine/maintenance_schedule.h"
#include "store/site_record.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QHash>
#include <QList>

#include <optional>

namespace sentrel {

namespace timestamp {
class GeneralTextFormatter;
}

// The sites of the grid as a table: one row per site, in the order the store
// gave them, with the columns ID (hidden), URL, Up, Down and Time Of Last
// Test. The URL cell's background shows the site's state, its text is black
// or white, whichever reads on it, and a screen reader hears the state after
// the address. A result changes one row and tells the view of that row alone.
// A site inside a maintenance window shows as under maintenance.
class SiteTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { IdColumn, UrlColumn, UpColumn, DownColumn, LastTestColumn, ColumnCount };
    explicit SiteTableModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Every row anew, each URL cell coloured by its site's state (grey while
    // it is inactive), the Time Of Last Test amber while its certificate runs
    // out within warnDays.
    void reset(const QList<Site> &sites, const std::optional<int> &warnDays);
    // One site's row after its check: the colour follows the state alone, the
    // active flag is not consulted.
    void refresh(const Site &record, timestamp::GeneralTextFormatter &dates,
        const std::optional<int> &warnDays);
    // The sites inside a maintenance window now: the rows whose state that
    // changes take their new look, and the rows filled later take it too.
    void showMaintenance(const MaintenanceSchedule::Covered &covered);
    // Lightens (d = 32) or darkens (d = -32) the ID and URL cells of a row.
    void brighten(qint16 idSite, int d);

    int rowOf(qint16 idSite) const { return m_rowOfSite.value(idSite, -1); }
    const Site &siteAt(int row) const { return m_rows.at(row).site; }
    int stateRankAt(int row) const { return m_rows.at(row).rank; }
    // The words the filter looks in: the address and the tags.
    bool matches(int row, const QString &text) const;

private:
    struct Row
    {
        Site site;
        QString lastTest; // the Time Of Last Test as shown
        QColor urlBackground;
        QColor idBackground; // none until brightened
        QColor lastTestBackground;
        const char *word = nullptr; // the state in words, after the address
        int rank = 0; // how bad the state is, for sorting: 0 the worst
        bool asInactive = false; // shown grey, as inactive
    };
    void setLook(Row &row, bool asInactive);
    static void setTexts(
        Row &row, timestamp::GeneralTextFormatter &dates, const std::optional<int> &warnDays);

    QList<Row> m_rows;
    QHash<qint16, int> m_rowOfSite;
    MaintenanceSchedule::Covered m_covered; // the sites inside a window, as shown
};

} // namespace sentrel
