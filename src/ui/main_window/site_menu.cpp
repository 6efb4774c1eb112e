#include "ui/main_window/site_menu.h"

#include "ui/site_editor/accept_page.h"
#include "ui/widgets/action_guard.h"

#include <QMenu>
#include <QTableView>

namespace sentrel {

void popUpSiteMenu(
    QTableView &grid, m &store, qint16 idSite, const QList<QAction *> &actions, const QPoint &at)
{
    auto *menu = new QMenu(&grid);
    menu->setObjectName(QStringLiteral("siteMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addActions(actions);
    menu->addSeparator();
    QAction *accept = menu->addAction(QStringLiteral("Accept This Page"));
    accept->setObjectName(QStringLiteral("actAcceptPage"));
    QObject::connect(accept, &QAction::triggered, &grid, [&grid, &store, idSite] {
        QWidget *window = grid.window();
        guardAction(window, [&] { acceptLastPage(window, store, idSite); });
    });
    menu->popup(at);
}

} // namespace sentrel
