// The site grid: one row per site with its up and down counts and the time of
// its last test; the URL cell's colour shows the site's state.
#include "ui/main_window/site_grid.h"

#include "base/site_state.h"
#include "base/timestamp.h"
#include "engine/alert_policy.h"
#include "store/store.h"
#include "ui/main_window/site_cell.h"
#include "ui/main_window/site_measures_text.h"
#include "ui/main_window/site_menu.h"
#include "ui/main_window/state_colour.h"
#include "ui/widgets/action_guard.h"
#include "ui/widgets/control_names.h"
#include "ui/widgets/text_box_size.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableWidget>
#include <QToolTip>

#include <algorithm>
#include <utility>

namespace sentrel {

namespace {

// Column widths in pixels (the window's layout at 15 twips a pixel); the Up
// and Down columns are widened to their captions and five digits.
constexpr int columnWidths[5] = {0, 233, 33, 36, 160};
constexpr int upColumn = 2;
constexpr int downColumn = 3;
// The widest count a cell shows: counters are 16-bit.
const QString widestCount = QStringLiteral("32767");

// The time of a site's last test in the locale's general date-and-time form;
// none before its first test.
QString lastCheckedText(const Site &record, timestamp::GeneralTextFormatter &dates)
{
    if (conditionOf(record) == SiteCondition::NotChecked)
        return QStringLiteral("Not checked yet");
    return record.lastChecked.isValid() ? dates.format(record.lastChecked.toSecsSinceEpoch())
                                        : QString();
}

} // namespace

const SiteGrid::Look SiteGrid::inactiveLook{rgb(160, 160, 160), "inactive"};

SiteGrid::Look SiteGrid::lookOf(const Site &record) const
{
    const SiteState &state = siteStateOf(
        m_covered.contains(record.id) ? SiteCondition::Maintenance : conditionOf(record));
    return {state.colour, state.said};
}

SiteGrid::SiteGrid(m &store, std::function<bool()> passRunning, QWidget &parent)
    : QObject(&parent),
      m_store(&store),
      m_passRunning(std::move(passRunning)),
      m_grid1(new QTableWidget(&parent)),
      m_viewport(m_grid1->viewport())
{
    nameControls({{m_grid1, "grid1"}});
    describeControls({{m_grid1, "Sites",
        "One row per site: its address, up count, down count and the time of its last test. "
        "The address shows green while the site is up, amber while it is failing, red while it "
        "is down, blue while it is under maintenance, light grey until its first check and grey "
        "while it is inactive. Return opens the site, Delete deletes it."}});
    // In the grid the arrows move, and Tab leaves it.
    m_grid1->setTabKeyNavigation(false);
    m_viewport->installEventFilter(this);
    m_grid1->installEventFilter(this);
    m_rowRefresh.setSingleShot(true);
    m_rowRefresh.setInterval(0);
    connect(&m_rowRefresh, &QTimer::timeout, this, &SiteGrid::refreshPending);
}

void SiteGrid::setUp()
{
    m_grid1->clear();
    m_grid1->setColumnCount(5);
    m_grid1->setRowCount(0);
    m_grid1->setHorizontalHeaderLabels({QStringLiteral("ID"), QStringLiteral("URL"),
        QStringLiteral("Up"), QStringLiteral("Down"), QStringLiteral("Time Of Last Test")});
    m_grid1->verticalHeader()->hide();
    m_grid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid1->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid1->setStyleSheet(QStringLiteral("QTableWidget { background: white; }"));
    for (int column = 0; column < 5; ++column) {
        m_grid1->setColumnWidth(column, columnWidths[column]);
        if (auto *header = m_grid1->horizontalHeaderItem(column))
            header->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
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
    for (const int column : {upColumn, downColumn})
        m_grid1->setColumnWidth(column,
            gridLine
                + std::max({columnWidths[column], countWidth,
                    m_grid1->horizontalHeader()->sectionSizeHint(column)}));
    m_grid1->setColumnHidden(0, true);
    m_grid1->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    // A row is one line high: an address too long for its cell is cut with an
    // ellipsis, not broken over two lines of which the second is lost.
    m_grid1->setWordWrap(false);
    m_grid1->setTextElideMode(Qt::ElideRight);
    // Three whole rows in sight, however small the window is made.
    keepRowsInSight(*m_grid1, 3);
    m_rowOfSite.clear();
}

void SiteGrid::refill(const QList<Site> &sites)
{
    const int currentRow = m_grid1->currentRow();
    const bool hadCurrent = currentRow >= 0 && m_grid1->item(currentRow, 0);
    const qint16 currentId = hadCurrent ? idAtRow(currentRow) : 0;
    if (m_passRunning())
        m_refilledInPass = true;
    fill(sites);
    colourAll(sites);
    if (hadCurrent && m_grid1->rowCount() > 0)
        m_grid1->setCurrentCell(
            m_rowOfSite.value(currentId, qMin(currentRow, m_grid1->rowCount() - 1)), 1);
}

void SiteGrid::fill(const QList<Site> &sites)
{
    m_grid1->setUpdatesEnabled(false);
    m_grid1->setRowCount(0);
    m_rowOfSite.clear();
    m_grid1->setRowCount(static_cast<int>(sites.size()));
    timestamp::GeneralTextFormatter dates;
    for (int row = 0; row < sites.size(); ++row) {
        const Site &record = sites.at(row);
        const QString texts[5]
            = {QString::number(record.id), record.url, QString::number(record.success),
                QString::number(record.failure), lastCheckedText(record, dates)};
        for (int column = 0; column < 5; ++column) {
            auto *item
                = column == 1 ? new SiteCell(texts[column]) : new QTableWidgetItem(texts[column]);
            item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            m_grid1->setItem(row, column, item);
        }
        m_rowOfSite.insert(record.id, row);
    }
    m_grid1->setUpdatesEnabled(true);
}

void SiteGrid::colourAll(const QList<Site> &sites)
{
    const std::optional<int> warnDays = m_store->settings().certWarnDays;
    for (const Site &record : sites) {
        const int row = rowOf(record.id);
        if (row < 0)
            continue;
        showLook(row, record.active ? lookOf(record) : inactiveLook);
        markCertificateExpiry(*m_grid1->item(row, 4), record, warnDays);
    }
}

void SiteGrid::refreshSite(qint16 id)
{
    if (!m_rowOfSite.contains(id))
        return;
    const std::optional<Site> stored = m_store->site(id);
    if (!stored)
        return;
    timestamp::GeneralTextFormatter dates;
    refreshRow(*stored, dates, m_store->settings().certWarnDays);
}

void SiteGrid::refreshRow(
    const Site &record, timestamp::GeneralTextFormatter &dates, const std::optional<int> &warnDays)
{
    const int row = rowOf(record.id);
    if (row < 0)
        return;
    // The colour follows the state alone: the active flag is not consulted.
    showLook(row, lookOf(record));
    m_grid1->item(row, 2)->setText(QString::number(record.success));
    m_grid1->item(row, 3)->setText(QString::number(record.failure));
    m_grid1->item(row, 4)->setText(lastCheckedText(record, dates));
    markCertificateExpiry(*m_grid1->item(row, 4), record, warnDays);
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
                refreshRow(recorded, dates, warnDays);
            else if (const std::optional<Site> stored = m_store->site(recorded.id))
                refreshRow(*stored, dates, warnDays);
        }
    } catch (const std::exception &) {
        // The rows keep what they showed; the engine shows the store's failure.
    }
}

void SiteGrid::brighten(qint16 idSite, bool bAction)
{
    const int row = rowOf(idSite);
    if (row < 0)
        return;
    const int d = bAction ? 32 : -32;
    const QColor now = m_grid1->item(row, 1)->background().color();
    auto shift = [d](int component) { return qBound(0, component + d, 255); };
    // A brightened cell keeps the word of the state it was lightened from.
    const QColor changed(shift(now.red()), shift(now.green()), shift(now.blue()));
    for (const int column : {0, 1})
        m_grid1->item(row, column)->setBackground(changed);
}

void SiteGrid::showLook(int row, const Look &look)
{
    QTableWidgetItem *item = m_grid1->item(row, 1);
    if (!item)
        return;
    // The word is set before the colour, whose change tells the view.
    if (auto *cell = dynamic_cast<SiteCell *>(item))
        cell->setStateWord(QLatin1String(look.word));
    item->setBackground(colourOf(look.colour));
}

int SiteGrid::rowOf(qint16 idSite) const
{
    return m_rowOfSite.value(idSite, -1);
}

qint16 SiteGrid::idAtRow(int row) const
{
    return static_cast<qint16>(m_grid1->item(row, 0)->text().toInt());
}

void SiteGrid::releaseStore()
{
    m_rowRefresh.stop();
    m_store = nullptr;
}

void SiteGrid::showMaintenance(const MaintenanceSchedule::Covered &covered)
{
    if (covered == m_covered || !m_store)
        return;
    const MaintenanceSchedule::Covered before = std::exchange(m_covered, covered);
    try {
        if (before.everySite || covered.everySite) {
            colourAll(m_store->sites());
            return;
        }
        // Only the sites whose state changes.
        for (const qint16 id : before.sites + covered.sites) {
            if (before.contains(id) != covered.contains(id))
                refreshSite(id);
        }
    } catch (const std::exception &) {
        // The rows keep what they showed; the next look tries again.
        m_covered = before;
    }
}

QList<qint16> SiteGrid::chosenSites(int row) const
{
    QList<qint16> ids;
    for (const QModelIndex &index : m_grid1->selectionModel()->selectedRows())
        ids.append(idAtRow(index.row()));
    if (!ids.contains(idAtRow(row)))
        ids = {idAtRow(row)};
    return ids;
}

bool SiteGrid::keyPressed(const QKeyEvent &key)
{
    const int row = m_grid1->currentRow();
    if (row < 0 || !m_store || (key.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    // A key held down opens or asks once.
    switch (key.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!key.isAutoRepeat())
            Q_EMIT editRequested(idAtRow(row));
        return true;
    case Qt::Key_Delete:
        if (!key.isAutoRepeat())
            Q_EMIT deleteRequested(idAtRow(row));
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

bool SiteGrid::eventFilter(QObject *watched, QEvent *event)
{
    // The type first: the grid may be going away, and is asked for nothing else.
    switch (event->type()) {
    case QEvent::KeyPress:
        return watched == m_grid1 && keyPressed(*static_cast<QKeyEvent *>(event));
    case QEvent::ToolTip:
        if (watched != m_viewport)
            return false;
        showMeasures(
            static_cast<QHelpEvent *>(event)->pos(), static_cast<QHelpEvent *>(event)->globalPos());
        return true;
    case QEvent::MouseButtonPress: {
        // A left press on a data row opens the site editor on that row's site.
        const auto *press = static_cast<QMouseEvent *>(event);
        if (watched != m_viewport || !m_store || press->button() != Qt::LeftButton)
            return false;
        const int row = m_grid1->rowAt(press->position().toPoint().y());
        if (row < 0)
            return false;
        m_grid1->setCurrentCell(row, 1);
        Q_EMIT editRequested(idAtRow(row));
        return true;
    }
    case QEvent::ContextMenu: {
        // On the site of the row pressed, or from the keyboard on the current row.
        const auto *request = static_cast<QContextMenuEvent *>(event);
        if (watched != m_viewport || !m_store)
            return false;
        const bool fromKeys = request->reason() == QContextMenuEvent::Keyboard;
        const int row = fromKeys ? m_grid1->currentRow() : m_grid1->rowAt(request->pos().y());
        if (row < 0 || !m_grid1->item(row, 0))
            return false;
        const QList<qint16> chosen = chosenSites(row);
        m_grid1->setCurrentCell(row, 1);
        popUpSiteMenu(*m_grid1, *m_store, idAtRow(row),
            fromKeys ? m_grid1->viewport()->mapToGlobal(
                m_grid1->visualItemRect(m_grid1->item(row, 1)).center())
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
