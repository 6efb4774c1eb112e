/*
 * Lets the user accept the page a site's last check fetched as that site's reference text. An
 * event filter on the grid's viewport turns a context menu request into a popup for one site, and
 * the popup's action runs acceptLastPage under guardAction. That function reads the stored page,
 * turns away an empty or failed one, asks for confirmation and only then writes.
 */
#include "ui/accept_page.h"

#include "store/store.h"
#include "ui/action_guard.h"
#include "ui/message_box.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QTableWidget>

namespace sentrel {

QString acceptPageQuestion()
{
    return QStringLiteral("Make the page the last check fetched the reference text of this site?");
}

// Answers the text that was stored, or nullopt when nothing was written: no page yet, a failed
// check, or the question declined.
std::optional<QString> acceptLastPage(QWidget *parent, m &store, qint16 idSite)
{
    // The page is read once, before the question. What is stored is therefore the text that passed
    // both tests below, even if another check finishes while the box is open.
    const QString page = store.getContentRuntime(idSite);
    if (page.isEmpty()) {
        MessageBox::information(
            parent, QStringLiteral("No check has fetched this site's page yet."));
        return std::nullopt;
    }
    if (m::isFailureText(page)) {
        MessageBox::information(
            parent, QStringLiteral("The last check of this site got no page to accept."));
        return std::nullopt;
    }
    if (!MessageBox::question(parent, acceptPageQuestion()))
        return std::nullopt;
    store.updateContentCompare(idSite, page);
    return page;
}

namespace {

// Opens the grid's context menu on the site of the row pressed, or from the
// keyboard on the current row.
class AcceptPageMenu : public QObject
{
public:
    AcceptPageMenu(QTableWidget &grid, m &store)
        : QObject(&grid), m_grid(grid), m_viewport(grid.viewport()), m_store(store)
    {
        m_viewport->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The grid is not asked for anything else: it may be going away.
        if (event->type() != QEvent::ContextMenu || watched != m_viewport)
            return false;
        const auto *request = static_cast<QContextMenuEvent *>(event);
        const int row = request->reason() == QContextMenuEvent::Keyboard
            ? m_grid.currentRow()
            : m_grid.rowAt(request->pos().y());
        // rowAt and currentRow answer -1 when there is no row, for instance below the last one.
        // Such a request, or a row without an id item, is left unhandled and goes on to the
        // viewport.
        const QTableWidgetItem *idItem = row >= 0 ? m_grid.item(row, 0) : nullptr;
        if (!idItem)
            return false;
        m_grid.setCurrentCell(row, 1);
        // Column 0 holds the site id as text. A keyboard request has no useful mouse position, so
        // the menu then opens at the middle of the row's column 1 cell.
        popUp(static_cast<qint16>(idItem->text().toInt()),
            request->reason() == QContextMenuEvent::Keyboard ? m_grid.viewport()->mapToGlobal(
                m_grid.visualItemRect(m_grid.item(row, 1)).center())
                                                             : request->globalPos());
        return true;
    }

private:
    void popUp(qint16 idSite, const QPoint &at)
    {
        auto *menu = new QMenu(&m_grid);
        menu->setObjectName(QStringLiteral("siteMenu"));
        menu->setAttribute(Qt::WA_DeleteOnClose);
        QAction *accept = menu->addAction(QStringLiteral("Accept This Page"));
        accept->setObjectName(QStringLiteral("actAcceptPage"));
        // The id is captured by value, so the action keeps to the site the menu was opened on even
        // if the grid's rows change meanwhile. With this as context, the connection ends when the
        // filter is destroyed.
        connect(accept, &QAction::triggered, this, [this, idSite] {
            QWidget *window = m_grid.window();
            guardAction(window, [&] { acceptLastPage(window, m_store, idSite); });
        });
        // A popup, not exec: the event loop and the checks go on meanwhile.
        menu->popup(at);
    }

    QTableWidget &m_grid;
    QObject *m_viewport;
    m &m_store;
};

} // namespace

void addAcceptPageMenu(QTableWidget &grid, m &store)
{
    // The grid is the filter's parent and deletes it, so the pointer is not kept. The store is
    // held by reference and must outlive the grid.
    new AcceptPageMenu(grid, store);
}

} // namespace sentrel
