#pragma once

#include "store/site_record.h"

#include <QPointer>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QTableWidget;

namespace sentrel {

class AlertDispatch;
class AlertPolicyFrame;
class CertificateTrustRow;
class CompareFrame;
class MaintenanceFrame;
class PageFetch;
class RequestFrame;
class m;
class newPostVar;

// The site editor: one monitored site with its credentials, interval, alert
// address, trusted certificate and POST variables. Created for each opening, destroyed when left;
// modeless, so the main window keeps running behind it. It says when it has
// been left; the opener refreshes what it shows.
class site : public QWidget
{
    Q_OBJECT
public:
    // The editor of site idSite, a window of owner's opened at its position.
    // newSite: the site New has just made, which is a site only once saved:
    // left without a save, the editor deletes it again.
    site(m &store, AlertDispatch &alerts, PageFetch &pageFetch, qint16 idSite, QWidget &owner,
        bool newSite = false);
    ~site() override;

    qint16 idSite() const { return m_idSite; }

    void populateMe();
    void resetGrid1();
    // True when the alert address may be saved; otherwise says so and
    // puts the focus on tEmail.
    bool checkAlertEmail();
    // True unless the site it is to depend on leads back to it; then says so.
    bool checkDependency();
    // Opens the content dialog with the difference of the last page shown.
    void showDifference();
    // The Apply button: true when the site was written.
    bool saveSite();
    void savePostVars();
    void closeEditor();
    // A check has been recorded: the content dialogs opened here follow it.
    void siteRecorded(const Site &recorded);

    // What Delete asks before a site is deleted.
    static QString deleteQuestion();

    // True once the editor has been left (closed), for instance by a populateMe
    // that found no site; the opener then does not show it.
    bool wasLeft() const { return m_left; }

Q_SIGNALS:
    // The site has been written (Apply, OK, or Content's save).
    void saved();
    // The editor has been left, saved or not (OK, Cancel, Delete, its close
    // control); it is hidden and destroyed after.
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildSiteFrame();
    QWidget *buildAlertsFrame();
    QWidget *buildPostVarsFrame();
    QWidget *buildControlFrame();
    void fillIntervalList(qint16 interval);
    void fillPostVarGrid();
    void appendGridRow(const QString &name, const QString &value);
    void readControls();
    void addPostVariable();
    void openPostVarDialog(int row);
    // Back from the POST variable dialog: the stored site replaces unapplied edits.
    void backFromPostVar();
    void openContentDialog();
    void openCountersDialog();
    void deleteSite();
    void visit();
    // Deletes the site New made when it was never saved.
    void dropUnsavedNewSite();

    m &m_store;
    AlertDispatch &m_alerts;
    PageFetch &m_pageFetch;
    const qint16 m_idSite;
    Site m_record; // the site as last loaded or read back from the controls
    bool m_left = false;
    bool m_unsavedNewSite; // New made the site, and nothing has saved it yet

    QGroupBox *m_fraSite = nullptr;
    QLineEdit *m_tUrl = nullptr;
    QRadioButton *m_tGet = nullptr;
    QRadioButton *m_tPost = nullptr;
    QRadioButton *m_tOther = nullptr; // one of the methods of cboMethod
    QComboBox *m_cboMethod = nullptr;
    QCheckBox *m_tActive = nullptr;
    QListWidget *m_lbInterval = nullptr;
    QLineEdit *m_tUsername = nullptr;
    QLineEdit *m_tPassword = nullptr;
    CertificateTrustRow *m_certTrust = nullptr;
    QCheckBox *m_cEmail = nullptr;
    QLineEdit *m_tEmail = nullptr;
    AlertPolicyFrame *m_alertPolicy = nullptr;
    QLineEdit *m_pvName = nullptr;
    QLineEdit *m_pvValue = nullptr;
    QTableWidget *m_grid1 = nullptr;
    QLineEdit *m_tTags = nullptr;
    CompareFrame *m_fraCompare = nullptr;
    MaintenanceFrame *m_maintenance = nullptr;
    RequestFrame *m_fraRequest = nullptr;
    QPointer<newPostVar> m_postVarDialog;
};

} // namespace sentrel
