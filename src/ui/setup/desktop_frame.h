#pragma once

#include "store/settings.h"

#include <QGroupBox>

class QCheckBox;

namespace sentrel {

// The Setup dialog's Desktop frame: closing to the tray, desktop
// notifications, and starting with the session (the autostart entry, which is
// the setting itself: written when ticked, removed when not).
class DesktopFrame : public QGroupBox
{
    Q_OBJECT
public:
    // programDirectory: the data the autostart entry's command opens.
    explicit DesktopFrame(const QString &programDirectory, QWidget *parent = nullptr);

    void load(const Settings &settings);
    void store(Settings &settings) const;
    // Writes or removes the autostart entry as the box says; false with the
    // reason in error when that fails.
    bool applyAutostart(QString &error) const;

private:
    QString m_programDirectory;
    QCheckBox *m_closeToTray = nullptr;
    QCheckBox *m_notify = nullptr;
    QCheckBox *m_autostart = nullptr;
};

} // namespace sentrel
