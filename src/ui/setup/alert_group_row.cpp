/*
 * Edits the alert grouping time in a spin box and remembers the figure it displayed, so that store
 * can tell a user's change from an untouched value. load therefore comes before store.
 */
#include "ui/setup/alert_group_row.h"

#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace sentrel {

AlertGroupRow::AlertGroupRow(QWidget *parent) : QWidget(parent), m_seconds(new QSpinBox)
{
    setObjectName(QStringLiteral("alertGroup"));
    m_seconds->setObjectName(QStringLiteral("spnAlertGroupSeconds"));
    m_seconds->setRange(0, maxSeconds);
    m_seconds->setSuffix(QStringLiteral(" s"));
    // Replaces the number at the range's minimum, which is 0.
    m_seconds->setSpecialValueText(QStringLiteral("each at once"));
    m_seconds->setAccessibleName(QStringLiteral("Group alerts within"));
    m_seconds->setToolTip(QStringLiteral(
        "The down and recovery alerts that arise within this many seconds of the first go out "
        "together: one mail to each address, one sound, the program once for each site"));
    auto *label = new QLabel(QStringLiteral("Group alerts within"));
    label->setBuddy(m_seconds);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(label);
    column->addWidget(m_seconds);
    column->addStretch(1);
}

void AlertGroupRow::load(const Settings &settings)
{
    // A stored value above maxSeconds shows as maxSeconds. The clamped figure is the one
    // remembered, because it must equal what the spin box returns for store to see no change.
    m_loadedValue = std::min(settings.groupSeconds(), maxSeconds);
    m_seconds->setValue(m_loadedValue);
}

void AlertGroupRow::store(Settings &settings) const
{
    // The stored value stays as it is unless the control was changed: one
    // beyond its range, or none as an older database has it.
    if (m_seconds->value() != m_loadedValue)
        settings.alertGroupSeconds = m_seconds->value();
}

} // namespace sentrel
