#pragma once

#include <QSortFilterProxyModel>

namespace sentrel {

class SiteTableModel;

// The grid's view of the sites: only those whose address or tags hold the
// filter's text (any letter case), in the order of the column sorted by, or
// by state. Rows stay where they are while results come in: they are sorted
// again when the user sorts, filters or the sites are read anew.
class SiteFilterProxy : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    explicit SiteFilterProxy(SiteTableModel &sites, QObject *parent = nullptr);

    void setFilterText(const QString &text);
    QString filterText() const { return m_text; }
    // Sorts by the state of each site (the worst first), on the URL column's header.
    void sortByState(Qt::SortOrder order);
    bool sortsByState() const { return m_byState; }
    // A column's sort: by its own values.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
    SiteTableModel &m_sites;
    QString m_text;
    bool m_byState = false;
};

} // namespace sentrel
