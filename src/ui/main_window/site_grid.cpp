// The site grid: a table view over the sites' model, through the proxy that
// filters and sorts; presses, keys, the context menu and the tooltip.
#include "ui/main_window/site_grid.h"

#include "base/timestamp.h"
#include "engine/alert_policy.h"
#include "store/store.h"
#include "ui/main_window/site_cell_delegate.h"
#include "ui/main_window/site_filter_proxy.h"
#include "ui/main_window/site_measures_text.h"
#include "ui/main_window/site_menu.h"
#include "ui/main_window/site_table_model.h"
#include "ui/widgets/action_guard.h"
#include "ui/widgets/control_names.h"
#include "ui/widgets/text_box_size.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QToolTip>

#include <algorithm>
#include <utility>

namespace sentrel {

namespace {

// Column widths in pixels (the window's layout at 15 twips a pixel); the Up
// and Down columns are widened to their captions and five digits.
constexpr int columnWidths[5] = {0, 233, 33, 36, 160};
// The widest count a cell shows: counters are 16-bit.
const QString widestCount = QStringLiteral("32767");

struct ActionText
{
    SiteAction action;
    const char *name;
    const char *caption;
    QKeySequence keys;
};

const ActionText actionTexts[] = {
    {SiteAction::Activate, "actActivate", "Activate",
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A)},
    {SiteAction::Deactivate, "actDeactivate", "Deactivate",
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D)},
    {SiteAction::SetInterval, "actSetInterval", "Set Interval...",
        QKeySequence(Qt::CTRL | Qt::Key_I)},
    {SiteAction::SetTags, "actSetTags", "Set Tags...", QKeySequence(Qt::CTRL | Qt::Key_T)},
    {SiteAction::CheckNow, "actCheckNow", "Check Now", QKeySequence(Qt::CTRL | Qt::Key_R)},
    {SiteAction::Delete, "actDelete", "Delete", QKeySequence(Qt::Key_Delete)},
};

} // namespace

SiteGrid::SiteGrid(m &store, std::function<bool()> passRunning, QWidget &parent)
    : QObject(&parent),
      m_store(&store),
      m_passRunning(std::move(passRunning)),
      m_grid1(new QTableView(&parent)),
      m_model(new SiteTableModel(this)),
      m_proxy(new SiteFilterProxy(*m_model, this)),
      m_viewport(m_grid1->viewport()),
      m_lblSitesShown(new QLabel(&parent))
{
    m_grid1->setModel(m_proxy);
    m_grid1->setItemDelegate(new SiteCellDelegate(*m_grid1));
    nameControls({{m_grid1, "grid1"}, {m_lblSitesShown, "lblSitesShown"}});
    describeControls({{m_grid1, "Sites",
        "One row per site: its address, up count, down count and the time of its last test. "
        "The address shows green while the site is up, yellow while it is slow, amber while it "
        "is failing or recovering, red while it is down, blue while it is under maintenance, "
        "light grey until its first check and grey while it is inactive. Return opens the site, "
        "Delete deletes the sites selected; Ctrl or Shift with a click, or Ctrl+A, selects many. "
        "A click on a column's header sorts by it."}});
    // In the grid the arrows move, and Tab leaves it.
    m_grid1->setTabKeyNavigation(false);
    m_viewport->installEventFilter(this);
    m_grid1->installEventFilter(this);
    m_rowRefresh.setSingleShot(true);
    m_rowRefresh.setInterval(0);
    connect(&m_rowRefresh, &QTimer::timeout, this, &SiteGrid::refreshPending);
    connect(m_proxy, &QAbstractItemModel::modelReset, this, &SiteGrid::showShown);
    connect(m_proxy, &QAbstractItemModel::layoutChanged, this, &SiteGrid::showShown);
    // The dotted line of the row the keys act on spans the row: it moves whole.
    connect(m_grid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
        [this](const QModelIndex &current, const QModelIndex &previous) {
            for (const QModelIndex &row : {current, previous})
                if (row.isValid())
                    m_grid1->viewport()->update(0, m_grid1->rowViewportPosition(row.row()),
                        m_grid1->viewport()->width(), m_grid1->rowHeight(row.row()));
        });
    QHeaderView *header = m_grid1->horizontalHeader();
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header, &QHeaderView::customContextMenuRequested, this, &SiteGrid::showHeaderMenu);
    addActions();
}

void SiteGrid::addActions()
{
    for (const ActionText &text : actionTexts) {
        auto *action = new QAction(QString::fromLatin1(text.caption), m_grid1);
        action->setObjectName(QLatin1String(text.name));
        action->setShortcut(text.keys);
        action->setShortcutContext(Qt::WidgetShortcut);
        const SiteAction which = text.action;
        connect(action, &QAction::triggered, this, [this, which] { runAction(which); });
        m_grid1->addAction(action);
        m_actions.insert(which, action);
    }
}

void SiteGrid::runAction(SiteAction which)
{
    const QList<qint16> ids = selectedIds();
    if (m_store && !ids.isEmpty())
        Q_EMIT actionRequested(which, ids);
}

void SiteGrid::setUp()
{
    m_model->reset({}, std::nullopt);
    m_grid1->verticalHeader()->hide();
    // Rows one line high, all alike: the view lays out any number at once.
    m_grid1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_grid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_grid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid1->setStyleSheet(QStringLiteral("QTableView { background: white; }"));
    // A header click sorts by its column; none is sorted at first.
    QHeaderView *header = m_grid1->horizontalHeader();
    header->setSortIndicator(-1, Qt::AscendingOrder);
    m_grid1->setSortingEnabled(true);
    for (int column = 0; column < 5; ++column)
        m_grid1->setColumnWidth(column, columnWidths[column]);
    // A cell is drawn a grid line narrower than its column; it needs what the
    // style asks for the widest count, and the header what its caption needs.
    QStyleOptionViewItem cell;
    cell.initFrom(m_grid1->viewport());
    cell.text = widestCount;
    cell.features = QStyleOptionViewItem::HasDisplay;
    const int gridLine = m_grid1->showGrid() ? 1 : 0;
    const int countWidth = m_grid1->style()
                               ->sizeFromContents(QStyle::CT_ItemViewItem, &cell, QSize(), m_grid1)
                               .width();
    for (const int column : {int(SiteTableModel::UpColumn), int(SiteTableModel::DownColumn)})
        m_grid1->setColumnWidth(column,
            gridLine
                + std::max({columnWidths[column], countWidth, header->sectionSizeHint(column)}));
    m_grid1->setColumnHidden(0, true);
    header->setSectionResizeMode(1, QHeaderView::Stretch);
    // A row is one line high: an address too long for its cell is cut with an
    // ellipsis, not broken over two lines of which the second is lost.
    m_grid1->setWordWrap(false);
    m_grid1->setTextElideMode(Qt::ElideRight);
    // Three whole rows in sight, however small the window is made.
    keepRowsInSight(*m_grid1, 3);
    showShown();
}

void SiteGrid::refill(const QList<Site> &sites)
{
    const QModelIndex current = m_grid1->currentIndex();
    const int currentRow = current.isValid() ? current.row() : -1;
    const qint16 currentId = current.isValid() ? idAtRow(currentRow) : 0;
    QList<qint16> selected;
    for (const QModelIndex &row : m_grid1->selectionModel()->selectedRows())
        selected.append(idAtRow(row.row()));
    if (m_passRunning())
        m_refilledInPass = true;
    fill(sites);
    const int rows = m_proxy->rowCount();
    if (currentRow < 0 || rows == 0)
        return;
    const auto viewRowOf = [this](qint16 id) {
        const int source = m_model->rowOf(id);
        return source < 0 ? -1 : m_proxy->mapFromSource(m_model->index(source, 0)).row();
    };
    const int again = viewRowOf(currentId);
    QItemSelectionModel &selection = *m_grid1->selectionModel();
    selection.setCurrentIndex(
        m_proxy->index(again >= 0 ? again : std::min(currentRow, rows - 1), 1),
        QItemSelectionModel::NoUpdate);
    QItemSelection kept;
    for (const qint16 id : std::as_const(selected)) {
        if (const int row = viewRowOf(id); row >= 0)
            kept.select(
                m_proxy->index(row, 0), m_proxy->index(row, SiteTableModel::ColumnCount - 1));
    }
    selection.select(kept, QItemSelectionModel::ClearAndSelect);
}

void SiteGrid::fill(const QList<Site> &sites)
{
    m_model->reset(sites, m_store ? m_store->settings().certWarnDays : std::nullopt);
}

void SiteGrid::colourAll(const QList<Site> &sites)
{
    fill(sites);
}

void SiteGrid::refreshSite(qint16 id)
{
    if (m_model->rowOf(id) < 0)
        return;
    if (const std::optional<Site> stored = m_store->site(id))
        refreshRow(*stored);
}

void SiteGrid::refreshRow(const Site &record)
{
    timestamp::GeneralTextFormatter dates;
    m_model->refresh(record, dates, m_store->settings().certWarnDays);
}

void SiteGrid::refreshSoon(const Site &recorded)
{
    m_rowsToRefresh.insert(recorded.id, recorded);
    if (!m_rowRefresh.isActive())
        m_rowRefresh.start();
}

void SiteGrid::refreshPending()
{
    m_rowRefresh.stop();
    const QHash<qint16, Site> pending = std::exchange(m_rowsToRefresh, {});
    if (!m_store)
        return;
    const bool fromStore = m_refilledInPass;
    if (!m_passRunning())
        m_refilledInPass = false;
    if (pending.isEmpty())
        return;
    timestamp::GeneralTextFormatter dates;
    try {
        const std::optional<int> warnDays = m_store->settings().certWarnDays;
        for (const Site &recorded : pending) {
            if (!fromStore)
                m_model->refresh(recorded, dates, warnDays);
            else if (const std::optional<Site> stored = m_store->site(recorded.id))
                m_model->refresh(*stored, dates, warnDays);
        }
    } catch (const std::exception &) {
        // The rows keep what they showed; the engine shows the store's failure.
    }
}

void SiteGrid::brighten(qint16 idSite, bool bAction)
{
    m_model->brighten(idSite, bAction ? 32 : -32);
}

void SiteGrid::setFilterText(const QString &text)
{
    m_proxy->setFilterText(text);
    showShown();
}

void SiteGrid::showShown()
{
    m_lblSitesShown->setText(
        QStringLiteral("%1 of %2 sites shown").arg(m_proxy->rowCount()).arg(m_model->rowCount()));
}

int SiteGrid::rowOf(qint16 idSite) const
{
    return m_model->rowOf(idSite);
}

qint16 SiteGrid::idAtRow(int row) const
{
    const QModelIndex source = m_proxy->mapToSource(m_proxy->index(row, 0));
    return source.isValid() ? m_model->siteAt(source.row()).id : 0;
}

QList<qint16> SiteGrid::selectedIds() const
{
    QList<int> rows;
    for (const QModelIndex &row : m_grid1->selectionModel()->selectedRows())
        rows.append(row.row());
    if (rows.isEmpty() && m_grid1->currentIndex().isValid())
        rows.append(m_grid1->currentIndex().row());
    std::sort(rows.begin(), rows.end());
    QList<qint16> ids;
    ids.reserve(rows.size());
    for (const int row : std::as_const(rows))
        ids.append(idAtRow(row));
    return ids;
}

void SiteGrid::showMaintenance(const MaintenanceSchedule::Covered &covered)
{
    // The model colours the rows whose state that changes, and keeps it for
    // the rows it is filled with later.
    m_model->showMaintenance(covered);
}

void SiteGrid::releaseStore()
{
    m_rowRefresh.stop();
    m_store = nullptr;
}

bool SiteGrid::keyPressed(const QKeyEvent &key)
{
    const QModelIndex current = m_grid1->currentIndex();
    if (!current.isValid() || !m_store || (key.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    // A key held down opens or asks once.
    switch (key.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!key.isAutoRepeat())
            Q_EMIT editRequested(idAtRow(current.row()));
        return true;
    case Qt::Key_Delete:
        if (!key.isAutoRepeat())
            runAction(SiteAction::Delete);
        return true;
    default:
        return false;
    }
}

QString SiteGrid::heldText(const Site &record) const
{
    // A down site whose parent is down too has its down alerts held.
    if (!record.dependsOn || conditionOf(record) != SiteCondition::Down)
        return QString();
    const std::optional<Site> parent = m_store->site(*record.dependsOn);
    if (!parent || conditionOf(*parent) != SiteCondition::Down)
        return QString();
    return QStringLiteral("held: %1 is down\n").arg(parent->url);
}

void SiteGrid::showMeasures(const QPoint &at, const QPoint &globalAt)
{
    // Read when it is asked for.
    const int row = m_grid1->rowAt(at.y());
    QToolTip::hideText();
    if (row >= 0 && m_store)
        guardAction(m_grid1->window(), [&] {
            if (const std::optional<Site> stored = m_store->site(idAtRow(row)))
                QToolTip::showText(globalAt, heldText(*stored) + siteMeasuresToolTip(*stored),
                    m_grid1->viewport());
        });
}

void SiteGrid::showHeaderMenu(const QPoint &at)
{
    QHeaderView *header = m_grid1->horizontalHeader();
    auto *menu = new QMenu(header);
    menu->setObjectName(QStringLiteral("headerMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction *byState = menu->addAction(QStringLiteral("Sort by State"));
    byState->setObjectName(QStringLiteral("actSortByState"));
    connect(byState, &QAction::triggered, this, [this, header] {
        // Again the other way round; the header shows it on the URL column.
        const Qt::SortOrder order
            = m_proxy->sortsByState() && m_proxy->sortOrder() == Qt::AscendingOrder
            ? Qt::DescendingOrder
            : Qt::AscendingOrder;
        const QSignalBlocker quiet(header);
        header->setSortIndicator(SiteTableModel::UrlColumn, order);
        m_proxy->sortByState(order);
        header->viewport()->update();
    });
    menu->popup(header->mapToGlobal(at));
}

bool SiteGrid::eventFilter(QObject *watched, QEvent *event)
{
    // The type first: the grid may be going away, and is asked for nothing else.
    switch (event->type()) {
    case QEvent::KeyPress:
        return watched == m_grid1 && keyPressed(*static_cast<QKeyEvent *>(event));
    case QEvent::FocusIn:
    case QEvent::FocusOut:
        // The dotted line shows while the grid has the focus.
        if (watched == m_grid1)
            m_grid1->viewport()->update();
        return false;
    case QEvent::ToolTip:
        if (watched != m_viewport)
            return false;
        showMeasures(
            static_cast<QHelpEvent *>(event)->pos(), static_cast<QHelpEvent *>(event)->globalPos());
        return true;
    case QEvent::MouseButtonPress: {
        // A plain left press on a row opens the site editor on that row's site;
        // with Ctrl or Shift it selects, as in any list.
        const auto *press = static_cast<QMouseEvent *>(event);
        if (watched != m_viewport || !m_store || press->button() != Qt::LeftButton
            || (press->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier)))
            return false;
        const int row = m_grid1->rowAt(press->position().toPoint().y());
        if (row < 0)
            return false;
        m_grid1->selectionModel()->setCurrentIndex(m_proxy->index(row, 1),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        Q_EMIT editRequested(idAtRow(row));
        return true;
    }
    case QEvent::ContextMenu: {
        // On the rows selected; a row pressed outside them is selected alone.
        const auto *request = static_cast<QContextMenuEvent *>(event);
        if (watched != m_viewport || !m_store)
            return false;
        const bool fromKeys = request->reason() == QContextMenuEvent::Keyboard;
        const int row
            = fromKeys ? m_grid1->currentIndex().row() : m_grid1->rowAt(request->pos().y());
        if (row < 0)
            return false;
        QItemSelectionModel &selection = *m_grid1->selectionModel();
        const QModelIndex pressed = m_proxy->index(row, 1);
        selection.setCurrentIndex(pressed,
            selection.isRowSelected(row)
                ? QItemSelectionModel::NoUpdate
                : QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        QList<QAction *> actions;
        for (const ActionText &text : actionTexts)
            actions.append(m_actions.value(text.action));
        const QList<qint16> chosen = selectedIds();
        popUpSiteMenu(*m_grid1, *m_store, idAtRow(row), actions,
            fromKeys ? m_grid1->viewport()->mapToGlobal(m_grid1->visualRect(pressed).center())
                     : request->globalPos(),
            {[this, chosen](mute::Choice until) { Q_EMIT snoozeRequested(chosen, until); },
                [this, chosen] { Q_EMIT resumeRequested(chosen); }});
        return true;
    }
    default:
        return false;
    }
}

} // namespace sentrel
