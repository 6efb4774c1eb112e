#pragma once

#include "store/site_record.h"

#include <QList>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QSpinBox;

namespace sentrel {

// The site editor's controls for a site's alert policy, in its Alerts frame:
// how many failed checks in a row make the site down and how many good ones
// make it up again, whether its recovery is alerted too, how often alerts
// repeat while it stays down, whether a new failure alerts again, the site it
// depends on (whose down state holds its down alerts), from what answer time
// on it is slow, and whether that is alerted.
class AlertPolicyFrame : public QWidget
{
    Q_OBJECT
public:
    static constexpr int maxDownAfter = 99;
    static constexpr int maxUpAfter = 99;
    static constexpr int maxRepeatMinutes = 24 * 60;
    static constexpr int maxSlowAfterMs = Site::maxSlowAfterMs;

    explicit AlertPolicyFrame(QWidget *parent = nullptr);

    // sites: every site, of which the others may be depended on.
    void load(const Site &record, const QList<Site> &sites);
    // Writes the controls' values into the site's policy fields.
    void store(Site &record) const;

private:
    QSpinBox *m_downAfter = nullptr;
    QSpinBox *m_upAfter = nullptr;
    QCheckBox *m_alertRecovery = nullptr;
    QSpinBox *m_alertRepeat = nullptr;
    QSpinBox *m_slowAfterMs = nullptr;
    QCheckBox *m_alertSlow = nullptr;
    QCheckBox *m_alertNewError = nullptr;
    QComboBox *m_dependsOn = nullptr;
};

} // namespace sentrel
