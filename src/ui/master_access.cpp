// The main window for the keyboard and for screen readers: the controls'
// names, their focus, the shortcuts, the keys of the site grid, and what a
// screen reader says of each control.
#include "ui/master.h"

#include "engine/check_engine.h"
#include "store/store.h"
#include "store/store_error.h"
#include "ui/clickable_label.h"
#include "ui/control_names.h"
#include "ui/message_box.h"
#include "ui/picture_button.h"
#include "ui/site.h"

#include <QFrame>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QShortcut>
#include <QTableWidget>

namespace sentrel {

namespace {

// A tooltip that names the keys of its command, as the platform writes them.
QString withKeys(const QString &tip, const QKeySequence &keys)
{
    return tip + QStringLiteral(" (") + keys.toString(QKeySequence::NativeText) + QLatin1Char(')');
}

struct Light
{
    const char *name;
    RunState litIn; // the run state that lights it
    const char *description;
};

constexpr Light lights[3] = {
    {"Red light", RunState::stop, "Lit while monitoring is off"},
    {"Yellow light", RunState::pause, "Lit while monitoring waits for the next site to fall due"},
    {"Green light", RunState::start, "Lit while a check pass runs"},
};

} // namespace

void master::describeControls()
{
    nameControls({{this, "master"}, {m_imgLogoSmall, "imgLogoSmall"}, {m_imgStart, "imgStart"},
        {m_imgStop, "imgStop"}, {m_imgNew, "imgNew"}, {m_imgSetup, "imgSetup"},
        {m_onlineHelp, "lblOnlineHelp"}, {m_lights[0], "indicator1"}, {m_lights[1], "indicator2"},
        {m_lights[2], "indicator3"}, {m_Image1, "Image1"}, {m_grid1, "grid1"},
        {m_lStatus, "lStatus"}, {m_pb1, "pb1"}, {m_lClock, "lClock"}, {&m_Timer2, "Timer2"},
        {&m_tmrReport, "tmrReport"}});

    const struct
    {
        QWidget *control;
        const char *name;
        const char *description;
    } described[] = {
        {m_imgStart, "Start",
            "Starts monitoring: checks every active site now, then each one again when its "
            "interval has run out."},
        {m_imgStop, "Stop", "Stops monitoring: no site is checked until Start."},
        {m_imgNew, "New", "Adds a new site and opens it in the site editor."},
        {m_imgSetup, "Setup",
            "Opens Setup: the alerts, the mail server, the time-out and the administration "
            "functions."},
        {m_onlineHelp, "Online Help", "Opens the user manual in the web browser."},
        {m_imgLogoSmall, "Sentrel on the web",
            "Opens the home page of Sentrel's makers in the web browser."},
        {m_Image1, "Advertisement", "Opens the advertised page in the web browser."},
        {m_grid1, "Sites",
            "One row per site: its address, up count, down count and the time of its last test. "
            "The address shows green while the site is up, amber while it is failing, red while "
            "it is down, light grey until its first check and grey while it is inactive. Return "
            "opens the site, Delete deletes it."},
        {m_pb1, "Check progress", "Grows while a check pass runs."},
    };
    for (const auto &d : described) {
        d.control->setAccessibleName(QString::fromUtf8(d.name));
        d.control->setAccessibleDescription(QString::fromUtf8(d.description));
    }
    // The status line and the clock read as the text they show.
    m_lStatus->setAccessibleDescription(QStringLiteral("Status line: what Sentrel is doing now"));
    m_lClock->setAccessibleDescription(QStringLiteral("How long monitoring has run"));
    for (int light = 0; light < 3; ++light) {
        const QString description = QLatin1String(lights[light].description);
        m_lights[light]->setAccessibleDescription(description);
        m_lights[light]->setToolTip(QLatin1String(lights[light].name) + QStringLiteral(": ")
            + description.left(1).toLower() + description.mid(1));
    }
}

void master::setUpKeyboard()
{
    // The commands, their keys, and what the keys say.
    const QKeySequence startKeys(Qt::Key_F5), stopKeys(Qt::SHIFT | Qt::Key_F5),
        newKeys(Qt::CTRL | Qt::Key_N), setupKeys(Qt::CTRL | Qt::Key_Comma), helpKeys(Qt::Key_F1),
        quitKeys(Qt::CTRL | Qt::Key_Q);
    addShortcut(startKeys, [this] { m_engine->startChecking(); });
    addShortcut(stopKeys, [this] { m_engine->stopChecking(); });
    addShortcut(newKeys, [this] { newSite(); });
    addShortcut(setupKeys, [this] { openSetup(); });
    addShortcut(helpKeys, [this] { openOnlineHelp(); });
    addShortcut(quitKeys, [this] { quit(); });
    m_imgStart->setToolTip(withKeys(QStringLiteral("Start monitoring"), startKeys));
    m_imgStop->setToolTip(withKeys(QStringLiteral("Stop monitoring"), stopKeys));
    m_imgNew->setToolTip(withKeys(QStringLiteral("Add a new site"), newKeys));
    m_imgSetup->setToolTip(withKeys(QStringLiteral("Setup"), setupKeys));
    m_onlineHelp->setToolTip(withKeys(QStringLiteral("Open the user manual"), helpKeys));

    // Tab goes from the logo along the buttons and links to the grid; in the
    // grid the arrows move, and Tab leaves it.
    m_imgLogoSmall->makeFocusable();
    m_onlineHelp->makeFocusable();
    m_grid1->setTabKeyNavigation(false);
    m_grid1->installEventFilter(this);
    m_grid1->setFocus(); // the window opens on its main content
}

void master::addShortcut(const QKeySequence &keys, const std::function<void()> &command)
{
    auto *shortcut = new QShortcut(keys, this);
    connect(shortcut, &QShortcut::activated, this, [this, command] {
        if (!m_unloaded)
            command();
    });
}

void master::describeLights(RunState state)
{
    // Said only when it changes, not at every blink.
    for (int light = 0; light < 3; ++light) {
        const QString name = QLatin1String(lights[light].name)
            + (state == lights[light].litIn ? QStringLiteral(": on") : QStringLiteral(": off"));
        if (m_lights[light]->accessibleName() != name)
            m_lights[light]->setAccessibleName(name);
    }
}

bool master::gridKeyPressed(const QKeyEvent &key)
{
    const int row = m_grid1->currentRow();
    if (row < 0 || m_unloaded || (key.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    // A key held down opens or asks once.
    switch (key.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!key.isAutoRepeat())
            editSite(static_cast<qint16>(m_grid1->item(row, 0)->text().toInt()));
        return true;
    case Qt::Key_Delete:
        if (!key.isAutoRepeat())
            deleteSiteAsked(row);
        return true;
    default:
        return false;
    }
}

void master::deleteSiteAsked(int row)
{
    const qint16 id = static_cast<qint16>(m_grid1->item(row, 0)->text().toInt());
    if (!MessageBox::question(this, site::deleteQuestion()))
        return;
    try {
        m_store->deleteSite(id);
        // An editor on the site goes too; leaving it refills the grid.
        if (m_siteEditor && m_siteEditor->idSite() == id)
            m_siteEditor->closeEditor();
        else
            init();
    } catch (const StoreError &error) {
        showError(error.message());
    }
}

} // namespace sentrel
