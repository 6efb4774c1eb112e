#pragma once

#include "store/settings.h"

#include <QWidget>

class QSpinBox;

namespace sentrel {

// Setup's control for grouped alerts (alertGroupSeconds), beside the alert
// switches: the down and recovery alerts that arise within that many seconds
// of the first go out together; 0 sends each at once.
class AlertGroupRow : public QWidget
{
    Q_OBJECT
public:
    // As far as the store groups alerts: a day.
    static constexpr int maxSeconds = Settings::maxTimeoutSeconds;

    explicit AlertGroupRow(QWidget *parent = nullptr);

    void load(const Settings &settings);
    void store(Settings &settings) const;

private:
    QSpinBox *m_seconds = nullptr;
    int m_loadedValue = 0; // the value shown when loaded
};

} // namespace sentrel
