/*
 * Maps an optional number of days to a check box and a spin box and back, with an unchecked box
 * standing for no value.
 */
#include "ui/setup/certificate_warning_frame.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>

#include <algorithm>

namespace sentrel {

CertificateWarningFrame::CertificateWarningFrame(QWidget *parent)
    : QGroupBox(QStringLiteral("Certificate Expiry"), parent),
      m_enabled(
          new QCheckBox(QStringLiteral("Alert once a day when a certificate expires within"))),
      m_days(new QSpinBox)
{
    setObjectName(QStringLiteral("grpCertWarning"));
    m_enabled->setObjectName(QStringLiteral("chkCertWarn"));
    m_days->setObjectName(QStringLiteral("spnCertWarnDays"));
    m_days->setRange(1, maxDays);
    m_days->setAccessibleName(QStringLiteral("Days before expiry"));
    auto *row = new QHBoxLayout(this);
    row->addWidget(m_enabled);
    row->addWidget(m_days);
    row->addWidget(new QLabel(QStringLiteral("days")));
    row->addStretch(1);
    connect(m_enabled, &QCheckBox::toggled, m_days, &QWidget::setEnabled);
    // Sets the starting state through the same path as a stored setting: unchecked, with
    // defaultDays in the box.
    load(std::nullopt);
}

void CertificateWarningFrame::load(const std::optional<int> &warnDays)
{
    const bool on = warnDays && *warnDays > 0;
    m_enabled->setChecked(on);
    // toggled fires only on a change, so unchecking a box that is already unchecked would leave
    // the days enabled without this line.
    m_days->setEnabled(on);
    // A stored 400 shows as 365.
    m_days->setValue(on ? std::min(*warnDays, maxDays) : defaultDays);
}

std::optional<int> CertificateWarningFrame::warnDays() const
{
    return m_enabled->isChecked() ? std::optional(m_days->value()) : std::nullopt;
}

} // namespace sentrel
