/*
 * Builds the controls for one site's alert policy and carries their values from and to a Site
 * record. load fills the controls from a record and store writes them back into the record the
 * caller passes. Nothing but the controls' own state is kept in between, so load has to come
 * before store, or the record gets the boxes' initial values. No signal is connected here: an edit
 * reaches a record only when store is called.
 */
#include "ui/site_editor/alert_policy_frame.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QSpinBox>

#include <algorithm>

namespace sentrel {

namespace {

// The box is made without a parent; adding it to the frame's grid gives it one, and the frame then
// deletes it.
QSpinBox *spinBox(const QString &name, int minimum, int maximum, const QString &suffix)
{
    auto *box = new QSpinBox;
    box->setObjectName(name);
    box->setRange(minimum, maximum);
    box->setSuffix(suffix);
    return box;
}

} // namespace

AlertPolicyFrame::AlertPolicyFrame(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("alertPolicy"));
    m_downAfter = spinBox(QStringLiteral("downAfter"), 1, maxDownAfter, QString());
    m_upAfter = spinBox(QStringLiteral("upAfter"), 1, maxUpAfter, QString());
    m_alertRecovery = new QCheckBox(QStringLiteral("Also alert when the site is up again"));
    m_alertRecovery->setObjectName(QStringLiteral("alertRecovery"));
    m_alertRepeat
        = spinBox(QStringLiteral("alertRepeat"), 0, maxRepeatMinutes, QStringLiteral(" min"));
    // Qt shows this text in place of the minimum, so a repeat of 0 reads as words while value()
    // still returns 0.
    m_alertRepeat->setSpecialValueText(QStringLiteral("every failed check"));
    m_slowAfterMs
        = spinBox(QStringLiteral("slowAfterMs"), 0, maxSlowAfterMs, QStringLiteral(" ms"));
    m_slowAfterMs->setSpecialValueText(QStringLiteral("never"));
    m_slowAfterMs->setSingleStep(100);
    m_alertSlow = new QCheckBox(QStringLiteral("Also alert when it is slow, and fast again"));
    m_alertSlow->setObjectName(QStringLiteral("alertSlow"));
    m_alertNewError = new QCheckBox(QStringLiteral("Alert again when the error changes"));
    m_alertNewError->setObjectName(QStringLiteral("alertNewError"));
    m_alertNewError->setToolTip(QStringLiteral(
        "While the site is down, a failure with another reason raises its alerts again"));
    m_dependsOn = new QComboBox;
    m_dependsOn->setObjectName(QStringLiteral("dependsOn"));
    // Together with the size policy below, this bases the box's width on 12 characters instead of
    // the longest address in the list, so a long url does not widen the editor.
    m_dependsOn->setMinimumContentsLength(12);
    m_dependsOn->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_dependsOn->setToolTip(QStringLiteral(
        "While that site is down this site's down alerts are held; they go out if this site is "
        "still down when that one is up again. Recoveries always go out."));

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    // Puts a label and its field on one row. Row numbers are fixed, and the check boxes that span
    // both columns take 4, 5 and 7, so a row put in between means renumbering those after it.
    const auto addRow = [grid](int row, const QString &text, QWidget *field) {
        auto *label = new QLabel(text);
        label->setBuddy(field);
        grid->addWidget(label, row, 0);
        grid->addWidget(field, row, 1);
    };
    addRow(0, QStringLiteral("Failed checks in a row before down"), m_downAfter);
    addRow(1, QStringLiteral("Good checks in a row before up again"), m_upAfter);
    addRow(2, QStringLiteral("Repeat alerts while down every"), m_alertRepeat);
    addRow(3, QStringLiteral("Depends on"), m_dependsOn);
    grid->addWidget(m_alertRecovery, 4, 0, 1, 2);
    grid->addWidget(m_alertNewError, 5, 0, 1, 2);
    addRow(6, QStringLiteral("Slow when an answer takes over"), m_slowAfterMs);
    grid->addWidget(m_alertSlow, 7, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    m_downAfter->setToolTip(
        QStringLiteral("Until then a failing site shows amber in the list and raises no alert"));
    m_upAfter->setToolTip(QStringLiteral(
        "Until then a down site answering again is recovering: amber, and no recovery alert yet"));
    m_slowAfterMs->setToolTip(
        QStringLiteral("An up site that answers slower shows as slow; \"never\" for no limit"));
    m_alertRepeat->setToolTip(
        QStringLiteral("How long to wait before alerting again while the site stays down"));
}

void AlertPolicyFrame::load(const Site &record, const QList<Site> &sites)
{
    // A stored value outside a box's range moves to the nearest bound: a downAfter of 0 loads as 1
    // and one of 120 as 99. The next store writes that bound into the record.
    m_downAfter->setValue(std::clamp<int>(record.downAfter, 1, maxDownAfter));
    m_upAfter->setValue(std::clamp<int>(record.upAfter, 1, maxUpAfter));
    m_alertRecovery->setChecked(record.alertRecovery);
    m_alertRepeat->setValue(std::clamp<int>(record.alertRepeat, 0, maxRepeatMinutes));
    m_slowAfterMs->setValue(std::clamp<int>(record.slowAfterMs, 0, maxSlowAfterMs));
    m_alertSlow->setChecked(record.alertSlow);
    m_alertNewError->setChecked(record.alertNewError);
    m_dependsOn->clear();
    // The invalid QVariant marks this row as no dependency; store tests for it.
    m_dependsOn->addItem(QStringLiteral("no other site"), QVariant());
    for (const Site &other : sites) {
        // The site itself is left out, so it cannot be chosen as its own dependency.
        if (other.id != record.id)
            m_dependsOn->addItem(QStringLiteral("%1 (%2)").arg(other.url).arg(other.id), other.id);
    }
    // A site depended on that is gone reads as none.
    const int current = record.dependsOn ? m_dependsOn->findData(*record.dependsOn) : 0;
    // findData answers -1 for an id that is not in the list, and max turns that into row 0.
    // Storing afterwards clears the dependency in the record.
    m_dependsOn->setCurrentIndex(std::max(current, 0));
}

void AlertPolicyFrame::store(Site &record) const
{
    // The boxes end at 99 checks and 24 * 60 = 1440 minutes, so the casts to qint16 in this method
    // lose nothing.
    record.downAfter = static_cast<qint16>(m_downAfter->value());
    record.upAfter = static_cast<qint16>(m_upAfter->value());
    record.alertRecovery = m_alertRecovery->isChecked();
    record.alertRepeat = static_cast<qint16>(m_alertRepeat->value());
    record.slowAfterMs = m_slowAfterMs->value();
    record.alertSlow = m_alertSlow->isChecked();
    record.alertNewError = m_alertNewError->isChecked();
    const QVariant dependsOn = m_dependsOn->currentData();
    record.dependsOn = dependsOn.isValid() ? std::optional(static_cast<qint16>(dependsOn.toInt()))
                                           : std::nullopt;
}

} // namespace sentrel
