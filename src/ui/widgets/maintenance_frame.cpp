/*
 * Shows maintenance windows as table rows and lets the user add, change or remove them. showSite()
 * and showEverySite() set the scope and then call reload(), which reads the store into m_windows
 * and builds one table row per entry, so a row number is also an index into that list. chosen()
 * turns the selected row back into a window, and the buttons, the double-click and the removal all
 * depend on its answer. Edits go through a dialog that stores the window itself and then signals
 * this frame to reload.
 */
#include "ui/widgets/maintenance_frame.h"

#include "engine/alert_policy.h"
#include "engine/mute.h"
#include "store/store.h"
#include "ui/widgets/action_guard.h"
#include "ui/widgets/maintenance_window_dialog.h"
#include "ui/widgets/message_box.h"
#include "ui/widgets/text_box_size.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace sentrel {

namespace {

// These positions must match the order of the header labels in the constructor and of the texts
// array in reload().
constexpr int siteNameColumn = 0;
constexpr int whenTextColumn = 1;
constexpr int noteTextColumn = 2;

// Seconds are dropped, so 12:00:45 in the zone reads 12:00.
QString localText(const QDateTime &utc, const QTimeZone &zone)
{
    return utc.toTimeZone(zone).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

// A table that asks for no more height than its rows in sight: a window grows
// it with its own room, and opens no higher for it.
class WindowTable : public QTableWidget
{
public:
    using QTableWidget::QTableWidget;
    // The minimum height is read on each call, so the hint follows a minimum that is set after
    // construction.
    QSize sizeHint() const override { return {QTableWidget::sizeHint().width(), minimumHeight()}; }
};

QPushButton *button(const QString &caption, const char *name)
{
    auto *pushButton = new QPushButton(caption);
    pushButton->setObjectName(QLatin1String(name));
    return pushButton;
}

} // namespace

// The table stays empty until showSite(), showEverySite() or reload() is called. The widgets are
// created without a parent; the layout built on this frame makes them its children, which then go
// with it.
MaintenanceFrame::MaintenanceFrame(m &store, QWidget *parent)
    : QGroupBox(QStringLiteral("Maintenance"), parent), m_store(store)
{
    setObjectName(QStringLiteral("fraMaintenance"));
    m_list = new WindowTable(0, 3);
    m_list->setObjectName(QStringLiteral("lstMaintenance"));
    m_list->setAccessibleName(QStringLiteral("Maintenance windows"));
    m_list->setHorizontalHeaderLabels(
        {QStringLiteral("Site"), QStringLiteral("When"), QStringLiteral("Note")});
    m_list->verticalHeader()->hide();
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setWordWrap(false);
    m_list->horizontalHeader()->setStretchLastSection(true);
    m_list->verticalHeader()->setDefaultSectionSize(m_list->fontMetrics().height() + 6);
    keepRowsInSight(*m_list, 2);
    m_list->setToolTip(QStringLiteral(
        "Inside a window the site is checked and logged as usual, but raises no alert; "
        "its checks count in no uptime"));
    auto *add = button(QStringLiteral("Add..."), "btnAddMaintenance");
    m_edit = button(QStringLiteral("Edit..."), "btnEditMaintenance");
    m_remove = button(QStringLiteral("Remove"), "btnRemoveMaintenance");
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(add);
    buttons->addWidget(m_edit);
    buttons->addWidget(m_remove);
    auto *column = new QVBoxLayout(this);
    column->addWidget(m_list, 1);
    column->addLayout(buttons);
    connect(add, &QPushButton::clicked, this, &MaintenanceFrame::addWindow);
    connect(m_edit, &QPushButton::clicked, this, &MaintenanceFrame::editWindow);
    connect(m_remove, &QPushButton::clicked, this, &MaintenanceFrame::removeWindow);
    // The slot takes no arguments, so the cell's row and column are dropped and editWindow() works
    // from the selection instead.
    connect(m_list, &QTableWidget::cellDoubleClicked, this, &MaintenanceFrame::editWindow);
    connect(m_list, &QTableWidget::itemSelectionChanged, this, &MaintenanceFrame::showChoice);
    // Nothing is selected yet, so this starts Edit and Remove disabled.
    showChoice();
}

QString MaintenanceFrame::describe(const MaintenanceWindow &window, const QTimeZone &zone)
{
    // The duration is passed in seconds: 90 minutes become 5400. Widening to qint64 before
    // multiplying keeps the product from overflowing an int. A weekly window shows its stored
    // local start time as it is, so the zone plays no part here.
    if (window.kind == MaintenanceWindow::Kind::Weekly)
        return QStringLiteral("%1 at %2 for %3")
            .arg(maintenance_text::daysText(window.days),
                window.startLocal.toString(QStringLiteral("HH:mm")),
                describeDuration(qint64(window.minutes) * 60));
    // Only a snooze is ended by a resume; a planned window runs until it is removed.
    if (window.toUtc >= mute::forever())
        return (window.snooze ? QStringLiteral("from %1 until resumed")
                              : QStringLiteral("from %1 with no end"))
            .arg(localText(window.fromUtc, zone));
    return QStringLiteral("%1 to %2").arg(localText(window.fromUtc, zone), localText(window.toUtc, zone));
}

void MaintenanceFrame::showSite(const Site &site)
{
    // Both members must be set before reload(), which picks its query by m_site and looks up
    // addresses in m_sites. The dialog later offers m_sites as its choices too.
    m_site = site;
    m_sites = {site};
    // Narrow beside the editor's buttons: the note is the row's tooltip.
    m_list->setColumnHidden(siteNameColumn, true);
    m_list->setColumnHidden(noteTextColumn, true);
    reload();
}

void MaintenanceFrame::showEverySite()
{
    // An empty m_site is what switches reload(), chosen() and addWindow() to the scope of all
    // sites.
    m_site.reset();
    m_sites = m_store.sites();
    m_list->setColumnHidden(siteNameColumn, false);
    m_list->setColumnHidden(noteTextColumn, false);
    reload();
}

void MaintenanceFrame::reload()
{
    m_windows = m_site ? m_store.maintenanceWindowsOf(m_site->id) : m_store.maintenanceWindows();
    QHash<qint16, QString> urls;
    for (const Site &each : std::as_const(m_sites))
        urls.insert(each.id, each.url);
    // Going through zero rows deletes the old items and the selection with them. Otherwise a
    // selected row 2 would stay selected while m_windows already holds another window at that
    // index.
    m_list->setRowCount(0);
    m_list->setRowCount(static_cast<int>(m_windows.size()));
    for (int row = 0; row < m_windows.size(); ++row) {
        const MaintenanceWindow &window = m_windows.at(row);
        // A window without a site id applies to every site. An id that is not among m_sites is
        // shown as its number, so a window for an unlisted site 12 reads "12".
        const QString site = window.idSite ? urls.value(*window.idSite, QString::number(*window.idSite))
                                           : QStringLiteral("Every site");
        QString when = describe(window, m_zone);
        // The site column is hidden when one site is shown, so the text itself has to tell these
        // windows apart.
        if (m_site && !window.idSite)
            when += QStringLiteral(" (every site)");
        const QString texts[] = {site, when, window.note};
        for (int column = 0; column < 3; ++column) {
            auto *item = new QTableWidgetItem(texts[column]);
            if (!window.note.isEmpty())
                item->setToolTip(window.note);
            // The editor shows the windows for every site, which Setup changes.
            if (m_site && !window.idSite)
                item->setForeground(palette().color(QPalette::Disabled, QPalette::Text));
            // The table takes ownership of the item.
            m_list->setItem(row, column, item);
        }
    }
    // The widths are measured from the texts, so this has to follow the filling of the rows. The
    // note column stretches over what is left.
    m_list->resizeColumnToContents(siteNameColumn);
    m_list->resizeColumnToContents(whenTextColumn);
    showChoice();
}

// Returns a copy, so the caller's window stays valid when reload() replaces m_windows. In the
// frame of one site, a window for every site counts as not chosen, which keeps it from being
// edited or removed there.
std::optional<MaintenanceWindow> MaintenanceFrame::chosen() const
{
    // The current row is -1 when there is none, and it can outlast the selection, so both are
    // checked. The upper bound covers selection signals that arrive while reload() has already
    // replaced m_windows but not yet the rows.
    const int row = m_list->currentRow();
    if (row < 0 || row >= m_windows.size() || m_list->selectedItems().isEmpty())
        return std::nullopt;
    const MaintenanceWindow &window = m_windows.at(row);
    if (m_site && !window.idSite)
        return std::nullopt;
    return window;
}

void MaintenanceFrame::showChoice()
{
    // Asking chosen() keeps the buttons in step with what editWindow() and removeWindow() will
    // accept.
    const bool changeable = chosen().has_value();
    m_edit->setEnabled(changeable);
    m_remove->setEnabled(changeable);
}

// Offers a weekly window on today's weekday, for the shown site if there is one. The id is left as
// a new window has it, and nothing is stored until the dialog saves.
void MaintenanceFrame::addWindow()
{
    MaintenanceWindow window;
    window.idSite = m_site ? std::optional(m_site->id) : std::nullopt;
    window.kind = MaintenanceWindow::Kind::Weekly;
    // Qt counts Monday as 1 and Sunday as 7, and the day number is the bit number: Wednesday gives
    // 1u << 3, which is 8. The zone decides which day is today, since it may differ from the UTC
    // date.
    window.days = 1u << QDateTime::currentDateTimeUtc().toTimeZone(m_zone).date().dayOfWeek();
    openDialog(window);
}

void MaintenanceFrame::editWindow()
{
    // A double-click gets here even on a row for which the Edit button is disabled, so the choice
    // is checked again.
    if (const std::optional<MaintenanceWindow> window = chosen())
        openDialog(*window);
}

void MaintenanceFrame::openDialog(const MaintenanceWindow &window)
{
    // The dialog is not waited for: this returns right after show(), and the dialog deletes itself
    // when closed. With this frame as the context of the connection, a frame that is gone is not
    // called back.
    auto *dialog
        = new MaintenanceWindowDialog(m_store, window, m_sites, m_site.has_value(), m_zone, *this);
    connect(dialog, &MaintenanceWindowDialog::saved, this,
        [this] { guardAction(this, [this] { reload(); }); });
    dialog->show();
}

void MaintenanceFrame::removeWindow()
{
    // The copy is taken before the question, so the window described to the user is the one
    // deleted, whatever happens to the rows while the question is open.
    const std::optional<MaintenanceWindow> window = chosen();
    if (!window
        || !MessageBox::question(this, QStringLiteral("Remove the maintenance window %1?")
                                           .arg(describe(*window, m_zone))))
        return;
    guardAction(this, [&] {
        m_store.deleteMaintenanceWindow(window->id);
        reload();
    });
}

} // namespace sentrel
