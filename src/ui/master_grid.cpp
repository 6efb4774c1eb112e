// The site grid: one row per site with its up and down counts and the time of
// its last test; the URL cell's colour shows the site's state.
#include "ui/master.h"

#include "base/site_state.h"
#include "base/timestamp.h"
#include "engine/alert_policy.h"
#include "engine/check_engine.h"
#include "store/store.h"
#include "ui/action_guard.h"
#include "ui/frm_control.h"
#include "ui/site.h"
#include "ui/site_cell.h"
#include "ui/site_measures_text.h"
#include "ui/state_colour.h"
#include "ui/text_box_size.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableWidget>
#include <QToolTip>

#include <algorithm>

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
QString lastCheckedText(const Site &site, timestamp::GeneralTextFormatter &dates)
{
    if (conditionOf(site) == SiteCondition::NotChecked)
        return QStringLiteral("Not checked yet");
    return site.lastChecked.isValid() ? dates.format(site.lastChecked.toSecsSinceEpoch())
                                      : QString();
}

quint32 stateColour(const Site &site)
{
    return siteStateOf(conditionOf(site)).colour;
}

// What a reader hears of a row's colour; none for a brightened one.
QString stateWordOf(quint32 colour)
{
    if (colour == master::rowGrey)
        return QStringLiteral("inactive");
    for (const SiteState &state : siteStates)
        if (state.colour == colour)
            return QLatin1String(state.said);
    return {};
}

} // namespace

void master::setupGrid()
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

void master::init()
{
    // Two windows on different data say which is which.
    setWindowTitle(QStringLiteral("Sentrel - http monitor")
        + (m_dataDirectoryShown.isEmpty() ? QString()
                                          : QStringLiteral(" - ") + m_dataDirectoryShown));
    // The grid keeps its current row through the refill, for the keyboard: the
    // same site's row, or the row at the same place when that site is gone.
    const int currentRow = m_grid1->currentRow();
    const QTableWidgetItem *current = currentRow >= 0 ? m_grid1->item(currentRow, 0) : nullptr;
    const qint16 currentId = current ? static_cast<qint16>(current->text().toInt()) : 0;
    const QList<Site> sites = m_store->sites();
    if (m_engine && m_engine->isChecking())
        m_refilledInPass = true;
    fillGrid(sites);
    colorAllRows(sites);
    keepTraySites(sites);
    if (current && m_grid1->rowCount() > 0)
        m_grid1->setCurrentCell(
            m_rowOfSite.value(currentId, qMin(currentRow, m_grid1->rowCount() - 1)), 1);
}

void master::fillGrid(const QList<Site> &sites)
{
    m_grid1->setUpdatesEnabled(false);
    m_grid1->setRowCount(0);
    m_rowOfSite.clear();
    m_grid1->setRowCount(static_cast<int>(sites.size()));
    timestamp::GeneralTextFormatter dates;
    for (int row = 0; row < sites.size(); ++row) {
        const Site &site = sites.at(row);
        const QString texts[5] = {QString::number(site.id), site.url, QString::number(site.success),
            QString::number(site.failure), lastCheckedText(site, dates)};
        for (int column = 0; column < 5; ++column) {
            auto *item
                = column == 1 ? new SiteCell(texts[column]) : new QTableWidgetItem(texts[column]);
            item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            m_grid1->setItem(row, column, item);
        }
        m_rowOfSite.insert(site.id, row);
    }
    m_grid1->setUpdatesEnabled(true);
}

void master::colorAllRows(const QList<Site> &sites)
{
    const std::optional<int> warnDays = m_store->settings().certWarnDays;
    for (const Site &site : sites) {
        const auto found = m_rowOfSite.constFind(site.id);
        if (found == m_rowOfSite.cend())
            continue;
        setRowColour(*found, 1, !site.active ? rowGrey : stateColour(site));
        markCertificateExpiry(*m_grid1->item(*found, 4), site, warnDays);
    }
}

void master::refreshSiteRow(qint16 id)
{
    if (!m_rowOfSite.contains(id))
        return;
    const std::optional<Site> site = m_store->site(id);
    if (!site)
        return;
    timestamp::GeneralTextFormatter dates;
    refreshRow(*site, dates, m_store->settings().certWarnDays);
}

void master::refreshRow(
    const Site &site, timestamp::GeneralTextFormatter &dates, const std::optional<int> &warnDays)
{
    const auto found = m_rowOfSite.constFind(site.id);
    if (found == m_rowOfSite.cend())
        return;
    const int row = *found;
    setRowColour(row, 1, stateColour(site));
    m_grid1->item(row, 2)->setText(QString::number(site.success));
    m_grid1->item(row, 3)->setText(QString::number(site.failure));
    m_grid1->item(row, 4)->setText(lastCheckedText(site, dates));
    markCertificateExpiry(*m_grid1->item(row, 4), site, warnDays);
}

void master::refreshSiteRowSoon(const Site &site)
{
    m_rowsToRefresh.insert(site.id, site);
    if (!m_rowRefresh.isActive())
        m_rowRefresh.start();
}

void master::refreshPendingRows()
{
    m_rowRefresh.stop();
    const QHash<qint16, Site> pending = std::exchange(m_rowsToRefresh, {});
    if (!m_engine || !m_store)
        return;
    const bool fromStore = m_refilledInPass;
    if (!m_engine->isChecking())
        m_refilledInPass = false;
    if (pending.isEmpty())
        return;
    timestamp::GeneralTextFormatter dates;
    try {
        const std::optional<int> warnDays = m_store->settings().certWarnDays;
        for (const Site &site : pending) {
            if (!fromStore)
                refreshRow(site, dates, warnDays);
            else if (const std::optional<Site> stored = m_store->site(site.id))
                refreshRow(*stored, dates, warnDays);
        }
    } catch (const std::exception &) {
        // The rows keep what they showed; the engine shows the store's failure.
    }
}

void master::brighten(qint16 idSite, bool bAction)
{
    const auto found = m_rowOfSite.constFind(idSite);
    if (found == m_rowOfSite.cend())
        return;
    const int d = bAction ? 32 : -32;
    const QColor now = colourOf(rowColour(*found, 1));
    auto shift = [d](int component) { return static_cast<quint32>(qBound(0, component + d, 255)); };
    const quint32 changed = shift(now.red()) | shift(now.green()) << 8 | shift(now.blue()) << 16;
    setRowColour(*found, 0, changed);
    setRowColour(*found, 1, changed);
}

void master::setRowColour(int row, int column, quint32 colour)
{
    QTableWidgetItem *item = m_grid1->item(row, column);
    if (!item)
        return;
    // A brightened colour keeps the state it was lightened from.
    const QString stateWord = stateWordOf(colour);
    if (auto *cell = dynamic_cast<SiteCell *>(item); cell && !stateWord.isEmpty())
        cell->setStateWord(stateWord);
    item->setBackground(colourOf(colour));
}

quint32 master::rowColour(int row, int column) const
{
    const QTableWidgetItem *item = m_grid1->item(row, column);
    if (!item)
        return 0;
    const QColor c = item->background().color();
    return static_cast<quint32>(c.red()) | static_cast<quint32>(c.green()) << 8
        | static_cast<quint32>(c.blue()) << 16;
}

bool master::eventFilter(QObject *watched, QEvent *event)
{
    // The progress bar of a pass spans the width of its track under the grid.
    if (watched == m_pb1Track && event->type() == QEvent::Resize && m_engine)
        m_engine->setProgressTrackWidth(m_pb1Track->width());
    // Setup closed: Close to tray may have changed what the footer says. (No
    // QPointer read here: a Hide comes from a dialog being destroyed too.)
    if (event->type() == QEvent::Hide && qobject_cast<frmControl *>(watched))
        guardAction(this, [this] { showFooter(); });
    if (watched == m_grid1 && event->type() == QEvent::KeyPress)
        return gridKeyPressed(*static_cast<QKeyEvent *>(event));
    // A row's tooltip tells its site's last measures, read when it is asked for.
    if (watched == m_grid1->viewport() && event->type() == QEvent::ToolTip) {
        const auto *help = static_cast<QHelpEvent *>(event);
        const int row = m_grid1->rowAt(help->pos().y());
        QToolTip::hideText();
        if (row >= 0)
            guardAction(this, [&] {
                const std::optional<Site> site
                    = m_store->site(static_cast<qint16>(m_grid1->item(row, 0)->text().toInt()));
                if (site)
                    QToolTip::showText(
                        help->globalPos(), siteMeasuresToolTip(*site), m_grid1->viewport());
            });
        return true;
    }
    // A left press on a data row opens the site editor on that row's site.
    if (watched == m_grid1->viewport() && event->type() == QEvent::MouseButtonPress) {
        const auto *press = static_cast<QMouseEvent *>(event);
        if (press->button() == Qt::LeftButton) {
            const int row = m_grid1->rowAt(press->position().toPoint().y());
            if (row >= 0) {
                m_grid1->setCurrentCell(row, 1);
                editSite(static_cast<qint16>(m_grid1->item(row, 0)->text().toInt()));
                return true;
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

} // namespace sentrel
