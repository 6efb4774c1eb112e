#pragma once

#include "store/site_record.h"

#include <QWidget>

class QCheckBox;
class QSpinBox;

namespace sentrel {

// The site editor's controls for a site's alert policy, in its Alerts frame:
// how many failed checks in a row make the site down, whether its recovery is
// alerted too, and how often alerts repeat while it stays down.
class AlertPolicyFrame : public QWidget
{
    Q_OBJECT
public:
    static constexpr int maxDownAfter = 99;
    static constexpr int maxRepeatMinutes = 24 * 60;

    explicit AlertPolicyFrame(QWidget *parent = nullptr);

    void load(const Site &record);
    // Writes the controls' values into the site's policy fields.
    void store(Site &record) const;

private:
    QSpinBox *m_downAfter = nullptr;
    QCheckBox *m_alertRecovery = nullptr;
    QSpinBox *m_alertRepeat = nullptr;
};

} // namespace sentrel
