#pragma once

#include "store/site_record.h"

#include <QPointer>
#include <QWidget>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QTableWidget;

namespace sentrel {

class master;
class newPostVar;

// The site editor: one monitored site with its credentials, interval, alert
// address and POST variables. Created for each opening, destroyed when left;
// modeless, so the main window keeps running behind it.
class site : public QWidget
{
    Q_OBJECT
public:
    explicit site(master &owner);

    qint16 idSite = 0;

    void populateMe();
    void resetGrid1();
    // True when the alert address may be saved; otherwise says so and
    // puts the focus on tEmail.
    bool checkAlertEmail();
    // The Apply button: true when the site was written.
    bool saveSite();
    void savePostVars();
    void closeEditor();

    // What Delete asks before a site is deleted.
    static QString deleteQuestion();

    // The controls, by their names, for the dialogs and the tests.
    QGroupBox *fraSite() const { return m_fraSite; }
    QLineEdit *tUrl() const { return m_tUrl; }
    QRadioButton *tGet() const { return m_tGet; }
    QRadioButton *tPost() const { return m_tPost; }
    QCheckBox *tActive() const { return m_tActive; }
    QListWidget *lbInterval() const { return m_lbInterval; }
    QLineEdit *tUsername() const { return m_tUsername; }
    QLineEdit *tPassword() const { return m_tPassword; }
    QCheckBox *cEmail() const { return m_cEmail; }
    QLineEdit *tEmail() const { return m_tEmail; }
    QLineEdit *pvName() const { return m_pvName; }
    QLineEdit *pvValue() const { return m_pvValue; }
    QTableWidget *grid1() const { return m_grid1; }
    // The POST variable dialog while it exists (it may be hidden).
    newPostVar *postVarDialog() const;

    // True once the editor has been left (closed), for instance by a populateMe
    // that found no site; the opener then does not show it.
    bool wasLeft() const { return m_left; }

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
    void openContentDialog();
    void openCountersDialog();
    void deleteSite();
    void visit();

    master &m_owner;
    Site m_site; // the site as last loaded or read back from the controls
    bool m_left = false;

    QGroupBox *m_fraSite = nullptr;
    QLineEdit *m_tUrl = nullptr;
    QRadioButton *m_tGet = nullptr;
    QRadioButton *m_tPost = nullptr;
    QCheckBox *m_tActive = nullptr;
    QListWidget *m_lbInterval = nullptr;
    QLineEdit *m_tUsername = nullptr;
    QLineEdit *m_tPassword = nullptr;
    QCheckBox *m_cEmail = nullptr;
    QLineEdit *m_tEmail = nullptr;
    QLineEdit *m_pvName = nullptr;
    QLineEdit *m_pvValue = nullptr;
    QTableWidget *m_grid1 = nullptr;
    QPointer<newPostVar> m_postVarDialog;
};

} // namespace sentrel
