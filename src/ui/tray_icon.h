#pragma once

#include "engine/alert_policy.h"
#include "engine/mute.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace sentrel {

// The sites' state at a glance, as the tray icon shows it.
struct TrayState
{
    enum class Look { Stopped, AllUp, SomeFailing, SomeDown };
    Look look = Look::Stopped;
    QStringList downSites; // addresses, in site order
    int failingSites = 0;
    QString muteText; // "Alerts muted until ...", empty when not muted
};

// One active site as the tray counts it.
struct TraySite
{
    QString url;
    SiteCondition condition = SiteCondition::Up;
};

TrayState summarizeSites(bool monitoring, const QList<TraySite> &activeSites);

// The tray icon: coloured by the state, a tool tip naming the down sites, and
// a menu (Show Sentrel, Start, Stop, Mute alerts, Quit). Where the desktop has
// no tray it stays hidden and the program works as without it.
class TrayIcon : public QObject
{
    Q_OBJECT
public:
    static constexpr int shownDownSites = 10;

    explicit TrayIcon(QObject *parent = nullptr);
    ~TrayIcon() override;

    static bool desktopHasTray();
    static QColor colourOf(TrayState::Look look);
    static QString toolTipOf(const TrayState &state);

    // Shows the icon where the desktop has a tray; answers whether it is shown.
    bool showIfPossible();
    bool isShown() const;
    void hide();
    void setState(const TrayState &state);
    void setMonitoring(bool monitoring);
    // A message from the tray icon, for a notification no service took.
    void showMessage(const QString &title, const QString &body);

    QSystemTrayIcon &icon() { return *m_icon; }
    QMenu &menu() { return *m_menu; }
    QColor colour() const { return colourOf(m_state.look); }

Q_SIGNALS:
    void showRequested();
    void startRequested();
    void stopRequested();
    void muteRequested(mute::Choice choice);
    void unmuteRequested();
    void quitRequested();

private:
    QAction *addAction(QMenu &menu, const QString &text, const char *name);

    QMenu *m_menu;
    QSystemTrayIcon *m_icon;
    QAction *m_start = nullptr;
    QAction *m_stop = nullptr;
    QAction *m_unmute = nullptr;
    TrayState m_state;
    bool m_stateShown = false;
};

} // namespace sentrel
