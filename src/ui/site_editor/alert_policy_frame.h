#pragma once

#include "store/site_record.h"

#include <QWidget>

class QCheckBox;
class QSpinBox;

namespace sentrel {

// The site editor's controls for a site's alert policy, in its Alerts frame:
// how many failed checks in a row make the site down and how many good ones
// make it up again, whether its recovery is alerted too, how often alerts
// repeat while it stays down, from what answer time on it is slow, and
// whether that is alerted.
class AlertPolicyFrame : public QWidget
{
    Q_OBJECT
public:
    static constexpr int maxDownAfter = 99;
    static constexpr int maxUpAfter = 99;
    static constexpr int maxRepeatMinutes = 24 * 60;
    static constexpr int maxSlowAfterMs = Site::maxSlowAfterMs;

    explicit AlertPolicyFrame(QWidget *parent = nullptr);

    void load(const Site &record);
    // Writes the controls' values into the site's policy fields.
    void store(Site &record) const;

private:
    QSpinBox *m_downAfter = nullptr;
    QSpinBox *m_upAfter = nullptr;
    QCheckBox *m_alertRecovery = nullptr;
    QSpinBox *m_alertRepeat = nullptr;
    QSpinBox *m_slowAfterMs = nullptr;
    QCheckBox *m_alertSlow = nullptr;
};

} // namespace sentrel
