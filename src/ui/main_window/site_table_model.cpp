/*
 * Keeps a ready look beside each site record, so that the view is answered from stored texts and
 * colours. A reset fills the rows and the index from site id to row; the later changes find their
 * row by that index and emit dataChanged for the cells they touch. Colour, spoken word and sort
 * rank are derived in one place, which keeps them in step. The covered sites are kept across a
 * reset, so new rows take their maintenance look at once.
 */
#include "ui/main_window/site_table_model.h"

#include "base/timestamp.h"
#include "engine/alert_policy.h"
#include "store/check_measures.h"
#include "ui/main_window/site_measures_text.h"
#include "ui/main_window/state_colour.h"
#include "ui/main_window/text_contrast.h"

namespace sentrel {

namespace {

const QColor inactiveGrey(160, 160, 160);

// The states from the worst to the best, as a sort by state lists them;
// an inactive site comes last.
int rankOf(SiteCondition condition)
{
    // The place in this array is the rank: Down gives 0, Failing 1 and Up 7. Moving an entry
    // changes the sort by state, and a condition not listed gets 8, after Up.
    static constexpr SiteCondition order[] = {SiteCondition::Down, SiteCondition::Failing,
        SiteCondition::Recovering, SiteCondition::Unknown, SiteCondition::Slow,
        SiteCondition::NotChecked, SiteCondition::Maintenance, SiteCondition::Up};
    for (int rank = 0; rank < static_cast<int>(std::size(order)); ++rank)
        if (order[rank] == condition)
            return rank;
    return static_cast<int>(std::size(order));
}

QString lastCheckedText(const Site &record, timestamp::GeneralTextFormatter &dates)
{
    // The model's covered sites are not consulted here, so a maintenance window that begins or
    // ends needs no new text, only a new look.
    if (conditionOf(record) == SiteCondition::NotChecked)
        return QStringLiteral("Not checked yet");
    return record.lastChecked.isValid() ? dates.format(record.lastChecked.toSecsSinceEpoch())
                                        : QString();
}

} // namespace

SiteTableModel::SiteTableModel(QObject *parent) : QAbstractTableModel(parent) { }

int SiteTableModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: a valid parent is a cell, and cells have no children, so it must answer 0.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int SiteTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant SiteTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row &row = m_rows.at(index.row());
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        switch (column) {
        case IdColumn:
            return QString::number(row.site.id);
        case UrlColumn:
            return row.site.url;
        case UpColumn:
            return QString::number(row.site.success);
        case DownColumn:
            return QString::number(row.site.failure);
        case LastTestColumn:
            return row.lastTest;
        }
        return {};
    case Qt::BackgroundRole: {
        const QColor &colour = column == UrlColumn ? row.urlBackground
            : column == IdColumn                   ? row.idBackground
            : column == LastTestColumn             ? row.lastTestBackground
                                                   : QColor();
        // With no colour set the answer is an empty variant, which leaves the cell to the view's
        // own background.
        return colour.isValid() ? QVariant(QBrush(colour)) : QVariant();
    }
    case Qt::ForegroundRole:
        // Reckoned from the colour held now, so a brightened or darkened cell gets a text colour
        // that suits its new background.
        if (column == UrlColumn && row.urlBackground.isValid())
            return QBrush(readableTextOn(row.urlBackground));
        return {};
    case Qt::AccessibleTextRole:
        if (column == UrlColumn && row.word)
            return QString(row.site.url + QStringLiteral(", ") + QLatin1String(row.word));
        return {};
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    default:
        return {};
    }
}

QVariant SiteTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    if (role == Qt::InitialSortOrderRole)
        return Qt::AscendingOrder;
    if (role != Qt::DisplayRole)
        return {};
    static const char *const captions[ColumnCount]
        = {"ID", "URL", "Up", "Down", "Time Of Last Test"};
    return section >= 0 && section < ColumnCount ? QString::fromLatin1(captions[section])
                                                 : QString();
}

// Sets all that shows the state. A covered site counts as under maintenance whatever its last
// check said, but asInactive overrides both for colour, word and rank. It is stored so that a
// later maintenance change can pass it in again.
void SiteTableModel::setLook(Row &row, bool asInactive)
{
    const SiteCondition condition = m_covered.contains(row.site.id)
        ? SiteCondition::Maintenance
        : conditionOf(row.site);
    const SiteState &state = siteStateOf(condition);
    row.asInactive = asInactive;
    row.urlBackground = asInactive ? inactiveGrey : colourOf(state.colour);
    // The row keeps the pointer and no copy, so the words of the states must outlive the rows.
    row.word = asInactive ? "inactive" : state.said;
    // Up has rank 7, so an inactive site gets 8 and sorts after it.
    row.rank = asInactive ? rankOf(SiteCondition::Up) + 1 : rankOf(condition);
}

void SiteTableModel::setTexts(
    Row &row, timestamp::GeneralTextFormatter &dates, const std::optional<int> &warnDays)
{
    row.lastTest = lastCheckedText(row.site, dates);
    row.lastTestBackground
        = certificateExpiresSoon(row.site.measures, warnDays) ? certificateAmber : QColor();
}

void SiteTableModel::reset(const QList<Site> &sites, const std::optional<int> &warnDays)
{
    beginResetModel();
    m_rows.clear();
    m_rowOfSite.clear();
    m_rows.reserve(sites.size());
    m_rowOfSite.reserve(sites.size());
    // One formatter serves all the rows of this reset.
    timestamp::GeneralTextFormatter dates;
    for (const Site &record : sites) {
        Row row;
        row.site = record;
        setTexts(row, dates, warnDays);
        setLook(row, !record.active);
        // Taken before the append, when the size is still the index the new row will get: 0 for
        // the first site.
        m_rowOfSite.insert(record.id, static_cast<int>(m_rows.size()));
        m_rows.append(std::move(row));
    }
    endResetModel();
}

void SiteTableModel::refresh(
    const Site &record, timestamp::GeneralTextFormatter &dates, const std::optional<int> &warnDays)
{
    // A site that has no row, perhaps one gone since its check began, is passed over.
    const int at = rowOf(record.id);
    if (at < 0)
        return;
    Row &row = m_rows[at];
    row.site = record;
    setTexts(row, dates, warnDays);
    // A row shown grey until now takes its state's colour here, even if the record is inactive.
    setLook(row, false);
    Q_EMIT dataChanged(index(at, 0), index(at, ColumnCount - 1));
}

void SiteTableModel::showMaintenance(const MaintenanceSchedule::Covered &covered)
{
    if (covered == m_covered)
        return;
    // The new cover must be in place before any row is looked at again, because setLook reads
    // m_covered; the old one is kept to tell which rows change.
    const MaintenanceSchedule::Covered before = std::exchange(m_covered, covered);
    // Only the rows whose state changes; each keeps whether it shows as inactive.
    const auto relook = [&](int at) {
        Row &row = m_rows[at];
        if (before.contains(row.site.id) == covered.contains(row.site.id))
            return;
        setLook(row, row.asInactive);
        Q_EMIT dataChanged(index(at, 0), index(at, ColumnCount - 1));
    };
    // With everySite set in either cover, the listed ids do not tell all the rows concerned, so
    // each row is compared.
    if (before.everySite || covered.everySite) {
        for (int at = 0; at < m_rows.size(); ++at)
            relook(at);
        return;
    }
    // Ids from both covers, as a site may enter or leave. One that is in both has the same answer
    // before and after, and relook skips it.
    for (const qint16 id : before.sites + covered.sites) {
        if (const int at = rowOf(id); at >= 0)
            relook(at);
    }
}

void SiteTableModel::brighten(qint16 idSite, int d)
{
    const int at = rowOf(idSite);
    if (at < 0)
        return;
    Row &row = m_rows[at];
    const QColor now = row.urlBackground;
    // Each component stays within 0 to 255: with d = 32, 100 becomes 132 and 240 becomes 255
    // instead of 272.
    auto shift = [d](int component) { return qBound(0, component + d, 255); };
    const QColor changed(shift(now.red()), shift(now.green()), shift(now.blue()));
    // Only the colours change; the state's word and rank stay. The ID cell takes the URL cell's
    // new colour, not a shift of its own.
    row.urlBackground = changed;
    row.idBackground = changed;
    Q_EMIT dataChanged(index(at, IdColumn), index(at, UrlColumn));
}

// An empty text keeps every row, since any address contains it. The row is not checked and must be
// in range.
bool SiteTableModel::matches(int row, const QString &text) const
{
    const Site &site = m_rows.at(row).site;
    return site.url.contains(text, Qt::CaseInsensitive)
        || site.tags.contains(text, Qt::CaseInsensitive);
}

} // namespace sentrel
