/*
 * Filters and orders the rows by reading the site records straight from the source model. Both
 * ways of sorting end in the base class's sort, which calls back lessThan; m_byState tells it
 * which order is wanted, so it must be set before that call.
 */
#include "ui/main_window/site_filter_proxy.h"

#include "ui/main_window/site_table_model.h"

namespace sentrel {

SiteFilterProxy::SiteFilterProxy(SiteTableModel &sites, QObject *parent)
    : QSortFilterProxyModel(parent), m_sites(sites)
{
    // A result changes its row in place: the rows move only when asked to.
    setDynamicSortFilter(false);
    setSourceModel(&sites);
}

void SiteFilterProxy::setFilterText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    invalidateFilter();
}

void SiteFilterProxy::sortByState(Qt::SortOrder order)
{
    m_byState = true;
    // The URL column only carries the header's indicator here: lessThan ignores the column while
    // m_byState is set.
    QSortFilterProxyModel::sort(SiteTableModel::UrlColumn, order);
}

void SiteFilterProxy::sort(int column, Qt::SortOrder order)
{
    m_byState = false;
    QSortFilterProxyModel::sort(column, order);
}

bool SiteFilterProxy::filterAcceptsRow(int sourceRow, const QModelIndex &) const
{
    return m_text.isEmpty() || m_sites.matches(sourceRow, m_text);
}

bool SiteFilterProxy::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    // Read from the sites themselves, not through texts: a sort of every site is quick.
    const Site &a = m_sites.siteAt(left.row());
    // The indexes passed in belong to the source model, so their rows need no mapping.
    const Site &b = m_sites.siteAt(right.row());
    // Ties fall to the id, so sites with equal values keep a definite order, reversed too when
    // descending.
    const auto byId = [&] { return a.id < b.id; };
    if (m_byState) {
        const int rankA = m_sites.stateRankAt(left.row());
        const int rankB = m_sites.stateRankAt(right.row());
        return rankA != rankB ? rankA < rankB : byId();
    }
    switch (left.column()) {
    case SiteTableModel::UrlColumn: {
        const int order = a.url.compare(b.url, Qt::CaseInsensitive);
        return order != 0 ? order < 0 : byId();
    }
    case SiteTableModel::UpColumn:
        return a.success != b.success ? a.success < b.success : byId();
    case SiteTableModel::DownColumn:
        return a.failure != b.failure ? a.failure < b.failure : byId();
    case SiteTableModel::LastTestColumn:
        return a.lastChecked != b.lastChecked ? a.lastChecked < b.lastChecked : byId();
    default:
        return byId();
    }
}

} // namespace sentrel
