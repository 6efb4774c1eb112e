/*
 * Puts three desktop choices in check boxes, two of which are kept in Settings and one as a file.
 * load reads both places, while store writes only the two settings. The autostart file changes
 * only in applyAutostart, which can fail and so is a separate call with an error text.
 */
#include "ui/setup/desktop_frame.h"

#include "base/program_directory.h"
#include "ui/setup/autostart_entry.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QVBoxLayout>

namespace sentrel {

namespace {

// load and applyAutostart both build their entry here, so they look at the same file.
AutostartEntry autostartEntry(const QString &programDirectory)
{
    // The data directory goes on the command line only when the program would
    // not find it by itself.
    const bool named
        = !isUsualProgramDirectory(programDirectory, QCoreApplication::applicationDirPath());
    return AutostartEntry(AutostartEntry::userDirectory(),
        AutostartEntry::startCommand(
            QCoreApplication::applicationFilePath(), named ? programDirectory : QString()));
}

// The box starts without a parent; adding it to the frame's layout gives it one, which then owns
// it.
QCheckBox *checkBox(const QString &text, const char *name)
{
    auto *box = new QCheckBox(text);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

} // namespace

DesktopFrame::DesktopFrame(const QString &programDirectory, QWidget *parent)
    : QGroupBox(QStringLiteral("Desktop"), parent), m_programDirectory(programDirectory)
{
    setObjectName(QStringLiteral("fraDesktop"));
    m_closeToTray = checkBox(QStringLiteral("Close to tray"), "cCloseToTray");
    m_closeToTray->setToolTip(
        QStringLiteral("Closing the window leaves Sentrel running in the tray"));
    m_notify = checkBox(
        QStringLiteral("Desktop notification when a site goes down or is up again"), "cNotify");
    m_autostart = checkBox(QStringLiteral("Start Sentrel when I log in"), "cAutostart");
    m_autostart->setToolTip(QStringLiteral("Starts monitoring, hidden in the tray"));
    auto *column = new QVBoxLayout(this);
    column->addWidget(m_closeToTray);
    column->addWidget(m_notify);
    column->addWidget(m_autostart);
}

void DesktopFrame::load(const Settings &settings)
{
    m_closeToTray->setChecked(settings.closeToTray);
    m_notify->setChecked(settings.desktopNotify);
    // The tick reflects whether the file exists, not what it contains.
    m_autostart->setChecked(autostartEntry(m_programDirectory).exists());
}

void DesktopFrame::store(Settings &settings) const
{
    settings.closeToTray = m_closeToTray->isChecked();
    settings.desktopNotify = m_notify->isChecked();
}

bool DesktopFrame::applyAutostart(QString &error) const
{
    const AutostartEntry entry = autostartEntry(m_programDirectory);
    // Acts only when the tick and the file disagree: ticked without a file writes one, unticked
    // with a file removes it.
    if (m_autostart->isChecked() == entry.exists())
        return true; // an entry the user wrote by hand is left as it is
    return m_autostart->isChecked() ? entry.write(error) : entry.remove(error);
}

} // namespace sentrel
