#pragma once

#include <QDate>
#include <QPointer>
#include <QString>
#include <QWidget>

class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QThread;

namespace sentrel {

class AlertDispatch;
class m;

// Report...: a report of every site's checks over any local days, as the
// command line's --report makes it, written into the reports directory
// (period-FROM-TO.html or .csv) and opened with its application, the HTML
// page in the browser. The log is read on a thread of its own, through a
// connection of its own, so the window goes on meanwhile. Made for each
// opening; Escape and Close leave it.
class frmReport : public QWidget
{
    Q_OBJECT
public:
    frmReport(m &store, AlertDispatch &alerts, const QDate &today, QWidget &opener);
    ~frmReport() override;

    // Makes the report of the dates and format chosen.
    void makeReport();
    bool isMaking() const { return m_worker != nullptr; }

Q_SIGNALS:
    // The report has been written (path) or could not be (error, path empty).
    void reportMade(const QString &path, const QString &error);

private:
    void finished(const QString &path, const QString &error);

    m &m_store;
    AlertDispatch &m_alerts;
    QDateEdit *m_tFrom;
    QDateEdit *m_tTo;
    QComboBox *m_cboFormat;
    QLabel *m_lblReport;
    QPushButton *m_btnMake;
    QPushButton *m_btnClose;
    QThread *m_worker = nullptr;
};

} // namespace sentrel
