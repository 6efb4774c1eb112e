/*
 * Lists the failed alert mails that AlertDispatch keeps, rebuilding the whole list whenever it
 * signals another failure. No copy is held beyond the list items, so the dispatch must outlive
 * this widget.
 */
#include "ui/setup/mail_failure_list.h"

#include "alerts/alert_dispatch.h"
#include "base/timestamp.h"

#include <QListWidget>
#include <QVBoxLayout>

namespace sentrel {

MailFailureList::MailFailureList(AlertDispatch &alerts, QWidget *parent)
    : QGroupBox(QStringLiteral("Alert E-mails That Failed"), parent),
      m_alerts(alerts),
      m_lbMailFailures(new QListWidget)
{
    setObjectName(QStringLiteral("fraMailFailures"));
    m_lbMailFailures->setObjectName(QStringLiteral("lbMailFailures"));
    m_lbMailFailures->setFixedHeight(72);
    // A long reply is cut with an ellipsis; its item's tool tip holds it whole.
    m_lbMailFailures->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_lbMailFailures->setTextElideMode(Qt::ElideRight);
    m_lbMailFailures->setToolTip(
        QStringLiteral("The last %1 alert e-mails that could not be sent since Sentrel started")
            .arg(AlertDispatch::keptMailFailures));
    (new QVBoxLayout(this))->addWidget(m_lbMailFailures);
    connect(&m_alerts, &AlertDispatch::mailFailed, this, &MailFailureList::refresh);
    // The signal tells only of later failures; this call brings in those from before the frame was
    // made.
    refresh();
}

void MailFailureList::refresh()
{
    // clear also deletes the old items, so no pointer to an item may be kept across a refresh.
    m_lbMailFailures->clear();
    for (const AlertDispatch::MailFailure &failure : m_alerts.mailFailures()) {
        // A failure that belongs to no site leaves out the address and its colon.
        const QString site = failure.url.isEmpty() ? QString() : failure.url + QStringLiteral(": ");
        auto *item = new QListWidgetItem(
            timestamp::toGeneralText(failure.when) + QStringLiteral("  ") + site + failure.reason);
        item->setToolTip(item->text());
        m_lbMailFailures->addItem(item);
    }
}

} // namespace sentrel
