/*
 * Builds a fresh context menu for each call, shows it and returns without waiting for a choice.
 * What an entry needs later is therefore captured in its connection. The actions passed in are
 * only lent to the menu, while the entries made here belong to it and go with it when it closes.
 */
#include "ui/main_window/site_menu.h"

#include "ui/site_editor/accept_page.h"
#include "ui/widgets/action_guard.h"

#include <QMenu>
#include <QTableView>

namespace sentrel {

void popUpSiteMenu(QTableView &grid, m &store, qint16 idSite, const QList<QAction *> &actions,
    const QPoint &at, const SnoozeHandlers &snoozes)
{
    auto *menu = new QMenu(&grid);
    menu->setObjectName(QStringLiteral("siteMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addActions(actions);
    menu->addSeparator();
    QAction *accept = menu->addAction(QStringLiteral("Accept This Page"));
    accept->setObjectName(QStringLiteral("actAcceptPage"));
    // The grid is the context object, so the connection ends with it. The site id is copied, but
    // the store is held by reference and must outlive the open menu.
    QObject::connect(accept, &QAction::triggered, &grid, [&grid, &store, idSite] {
        QWidget *window = grid.window();
        guardAction(window, [&] { acceptLastPage(window, store, idSite); });
    });
    menu->addSeparator();
    const struct
    {
        const char *text;
        const char *name;
        mute::Choice until;
    } choices[] = {{"Snooze alerts for 1 hour", "actSnoozeHour", mute::Choice::OneHour},
        {"Snooze alerts until tomorrow 08:00", "actSnoozeMorning",
            mute::Choice::UntilTomorrowMorning},
        {"Snooze alerts until I resume", "actSnoozeForever", mute::Choice::UntilUnmuted}};
    for (const auto &choice : choices) {
        QAction *action = menu->addAction(QString::fromLatin1(choice.text));
        action->setObjectName(QLatin1String(choice.name));
        // The handler is copied into the lambda, since the caller's SnoozeHandlers may be gone by
        // the time an entry is chosen.
        QObject::connect(action, &QAction::triggered, &grid,
            [snooze = snoozes.snooze, until = choice.until] { snooze(until); });
    }
    QAction *resume = menu->addAction(QStringLiteral("Resume alerts"));
    resume->setObjectName(QStringLiteral("actResume"));
    QObject::connect(resume, &QAction::triggered, &grid, [resume = snoozes.resume] { resume(); });
    menu->popup(at);
}

} // namespace sentrel
