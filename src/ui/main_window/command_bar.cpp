/*
 * Builds the row of logo, picture buttons and links at the top of the main window, and turns
 * clicks and key presses into one set of signals. A control and its shortcut end in the same
 * signal, so the listener need not know which was used. No command is carried out here: the main
 * window connects the signals to its engine and commands. Since the requests leave through this
 * object, blocking its signals is enough to silence the whole row.
 */
#include "ui/main_window/command_bar.h"

#include "ui/main_window/button_art.h"
#include "ui/main_window/picture_button.h"
#include "ui/widgets/clickable_label.h"
#include "ui/widgets/control_names.h"

#include <QBoxLayout>
#include <QKeySequence>
#include <QShortcut>

namespace sentrel {

namespace {

// A tooltip that names the keys of its command, as the platform writes them.
QString withKeys(const QString &tip, const QKeySequence &keys)
{
    // For the tip "Start monitoring" and F5 this gives "Start monitoring (F5)"; NativeText follows
    // the platform's own way of writing keys.
    return tip + QStringLiteral(" (") + keys.toString(QKeySequence::NativeText) + QLatin1Char(')');
}

} // namespace

// The controls are made in the order in which the class declares them, whatever order is written
// here, and Qt's Tab chain follows the order of creation, so moving a member in the class moves it
// in that chain too. They are children of parent, as is the bar itself, and go when it goes.
CommandBar::CommandBar(
    const QString &imagesDirectory, QWidget &window, QWidget &parent, QBoxLayout &column)
    : QObject(&parent),
      m_imgLogoSmall(new ClickableLabel(&parent)),
      m_imgStart(new PictureButton(startButton, imagesDirectory, &parent)),
      m_imgStop(new PictureButton(stopButton, imagesDirectory, &parent)),
      m_imgNew(new PictureButton(newButton, imagesDirectory, &parent)),
      m_imgSetup(new PictureButton(setupButton, imagesDirectory, &parent)),
      m_report(new ClickableLabel(QStringLiteral("<u>Report...</u>"), &parent)),
      m_onlineHelp(new ClickableLabel(QStringLiteral("<u>Online Help</u>"), &parent))
{
    // The logo at the left, then the buttons and, at the right, the help link.
    m_imgLogoSmall->setPixmap(QPixmap::fromImage(drawAppIcon(24)));
    m_imgLogoSmall->setToolTip(QStringLiteral("Visit the makers of Sentrel on the web"));
    m_imgLogoSmall->setCursor(Qt::PointingHandCursor);
    m_onlineHelp->setStyleSheet(QStringLiteral("background: white; padding: 1px 4px;"));
    m_onlineHelp->setCursor(Qt::PointingHandCursor);
    // Copied from the help link, whose style must therefore be set first, so that the two links
    // look alike.
    m_report->setStyleSheet(m_onlineHelp->styleSheet());
    m_report->setCursor(Qt::PointingHandCursor);
    auto *row = new QHBoxLayout;
    row->addWidget(m_imgLogoSmall);
    for (QWidget *button : {static_cast<QWidget *>(m_imgStart), static_cast<QWidget *>(m_imgStop),
             static_cast<QWidget *>(m_imgNew), static_cast<QWidget *>(m_imgSetup)})
        row->addWidget(button);
    // The stretch takes the spare width and so pushes the two links to the right edge.
    row->addStretch();
    row->addWidget(m_report);
    row->addWidget(m_onlineHelp);
    column.addLayout(row);

    nameControls(
        {{m_imgLogoSmall, "imgLogoSmall"}, {m_imgStart, "imgStart"}, {m_imgStop, "imgStop"},
            {m_imgNew, "imgNew"}, {m_imgSetup, "imgSetup"}, {m_onlineHelp, "lblOnlineHelp"},
            {m_report, "lblReportLink"}});
    describeControls({
        {m_imgStart, "Start",
            "Starts monitoring: checks every active site now, then each one again when its "
            "interval has run out."},
        {m_imgStop, "Stop", "Stops monitoring: no site is checked until Start."},
        {m_imgNew, "New", "Adds a new site and opens it in the site editor."},
        {m_imgSetup, "Setup",
            "Opens Setup: the alerts, the mail server, the time-out and the administration "
            "functions."},
        {m_onlineHelp, "Online Help", "Opens the user manual in the web browser."},
        {m_report, "Report",
            "Makes a report of every site's checks over the days you choose and opens it."},
        {m_imgLogoSmall, "Sentrel on the web",
            "Opens the home page of Sentrel's makers in the web browser."},
    });

    // Signals are connected straight to signals: a click makes the bar emit its own request, with
    // no slot in between.
    connect(m_imgStart, &PictureButton::clicked, this, &CommandBar::startRequested);
    connect(m_imgStop, &PictureButton::clicked, this, &CommandBar::stopRequested);
    connect(m_imgNew, &PictureButton::clicked, this, &CommandBar::newSiteRequested);
    connect(m_imgSetup, &PictureButton::clicked, this, &CommandBar::setupRequested);
    connect(m_onlineHelp, &ClickableLabel::clicked, this, &CommandBar::helpRequested);
    connect(m_report, &ClickableLabel::clicked, this, &CommandBar::reportRequested);
    connect(m_imgLogoSmall, &ClickableLabel::clicked, this, &CommandBar::homePageRequested);

    // The commands, their keys, and what the keys say.
    const QKeySequence startKeys(Qt::Key_F5), stopKeys(Qt::SHIFT | Qt::Key_F5),
        newKeys(Qt::CTRL | Qt::Key_N), setupKeys(Qt::CTRL | Qt::Key_Comma), helpKeys(Qt::Key_F1),
        quitKeys(Qt::CTRL | Qt::Key_Q), reportKeys(Qt::CTRL | Qt::SHIFT | Qt::Key_R);
    // Shortcut and tooltip are made from the same key variable, so a changed key shows in both.
    // Quit has keys but no control, hence no tooltip below.
    addShortcut(window, startKeys, &CommandBar::startRequested);
    addShortcut(window, stopKeys, &CommandBar::stopRequested);
    addShortcut(window, newKeys, &CommandBar::newSiteRequested);
    addShortcut(window, setupKeys, &CommandBar::setupRequested);
    addShortcut(window, helpKeys, &CommandBar::helpRequested);
    addShortcut(window, quitKeys, &CommandBar::quitRequested);
    addShortcut(window, reportKeys, &CommandBar::reportRequested);
    m_imgStart->setToolTip(withKeys(QStringLiteral("Start monitoring"), startKeys));
    m_imgStop->setToolTip(withKeys(QStringLiteral("Stop monitoring"), stopKeys));
    m_imgNew->setToolTip(withKeys(QStringLiteral("Add a new site"), newKeys));
    m_imgSetup->setToolTip(withKeys(QStringLiteral("Setup"), setupKeys));
    m_onlineHelp->setToolTip(withKeys(QStringLiteral("Open the user manual"), helpKeys));
    m_report->setToolTip(withKeys(QStringLiteral("Report on any days"), reportKeys));

    // Tab goes from the logo along the buttons and links to the grid.
    m_imgLogoSmall->makeFocusable();
    m_onlineHelp->makeFocusable();
    m_report->makeFocusable();
}

// The command is a pointer to one of the bar's own signals, which the shortcut emits when
// activated. The shortcut is a child of window, so it is deleted with it, and by Qt's default it
// works while that window is active, wherever the focus is.
void CommandBar::addShortcut(
    QWidget &window, const QKeySequence &keys, void (CommandBar::*command)())
{
    auto *shortcut = new QShortcut(keys, &window);
    connect(shortcut, &QShortcut::activated, this, command);
}

void CommandBar::showNormalPictures()
{
    for (PictureButton *button : {m_imgStart, m_imgStop, m_imgNew, m_imgSetup})
        button->showNormalPicture();
}

// Buttons and shortcuts stay alive and still fire, but the bar's signals they lead to are no
// longer emitted. The main window calls this before it deletes its engine, which the Start and
// Stop handlers use without a null check.
void CommandBar::stop()
{
    blockSignals(true);
}

} // namespace sentrel
