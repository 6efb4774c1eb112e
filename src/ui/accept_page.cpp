#include "ui/accept_page.h"

#include "store/m.h"
#include "ui/action_guard.h"
#include "ui/message_box.h"

#include <QMenu>
#include <QTableWidget>

namespace sentrel {

QString acceptPageQuestion()
{
    return QStringLiteral("Make the page the last check fetched the reference text of this site?");
}

std::optional<QString> acceptLastPage(QWidget *parent, m &store, qint16 idSite)
{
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

void addAcceptPageMenu(QTableWidget &grid, m &store)
{
    grid.setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(
        &grid, &QWidget::customContextMenuRequested, &grid, [&grid, &store](const QPoint &at) {
            const int row = grid.rowAt(at.y());
            const QTableWidgetItem *idItem = row >= 0 ? grid.item(row, 0) : nullptr;
            if (!idItem)
                return;
            const auto idSite = static_cast<qint16>(idItem->text().toInt());
            grid.setCurrentCell(row, 1);
            auto *menu = new QMenu(&grid);
            menu->setObjectName(QStringLiteral("siteMenu"));
            menu->setAttribute(Qt::WA_DeleteOnClose);
            QAction *accept = menu->addAction(QStringLiteral("Accept This Page"));
            accept->setObjectName(QStringLiteral("actAcceptPage"));
            QObject::connect(accept, &QAction::triggered, &grid, [&grid, &store, idSite] {
                guardAction(grid.window(), [&] { acceptLastPage(grid.window(), store, idSite); });
            });
            // A popup, not exec: the event loop and the checks go on meanwhile.
            menu->popup(grid.viewport()->mapToGlobal(at));
        });
}

} // namespace sentrel
