#pragma once

#include <QGroupBox>

class QListWidget;

namespace sentrel {

class AlertDispatch;

// The latest alert mails that failed, newest first: when, for which site, at
// which step and what the mail server said. It follows the dispatch while it
// is shown.
class MailFailureList : public QGroupBox
{
    Q_OBJECT
public:
    explicit MailFailureList(AlertDispatch &alerts, QWidget *parent = nullptr);

    void refresh();

private:
    AlertDispatch &m_alerts;
    QListWidget *m_lbMailFailures;
};

} // namespace sentrel
