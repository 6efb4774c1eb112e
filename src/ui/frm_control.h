#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace sentrel {

class CertificateWarningFrame;
class TestMail;
class master;

// The setup dialog: the program-wide settings and three administration
// functions (clear the log, compact the database, create and view the
// report). Created once, then only hidden; each opening reloads it.
class frmControl : public QWidget
{
    Q_OBJECT
public:
    explicit frmControl(master &owner);

    void populateMe();
    // OK: writes all ten settings and hides the dialog.
    void saveSettings();
    // How often it has been reloaded: each opening reloads it once.
    int populateCount() const { return m_populateCount; }

    // The controls, by their names, for the tests.
    QLineEdit *tEmail() const { return m_tEmail; }
    QLineEdit *tSmtp() const { return m_tSmtp; }
    QLineEdit *tAudio() const { return m_tAudio; }
    QLineEdit *tProgram() const { return m_tProgram; }
    QListWidget *lbInterval() const { return m_lbInterval; }
    QCheckBox *cEmail() const { return m_cEmail; }
    QCheckBox *cAudio() const { return m_cAudio; }
    QCheckBox *cProgram() const { return m_cProgram; }
    QCheckBox *cLogs() const { return m_cLogs; }
    QCheckBox *cReports() const { return m_cReports; }
    QPushButton *btnBrowseAudio() const { return m_btnBrowseAudio; }
    QPushButton *btnTestAudio() const { return m_btnTestAudio; }
    QPushButton *btnBrowseProgram() const { return m_btnBrowseProgram; }
    QPushButton *btnTestProgram() const { return m_btnTestProgram; }
    QPushButton *btnSendTestMail() const { return m_btnSendTestMail; }
    QLabel *lblLogs() const { return m_lblLogs; }
    QLabel *lblCompact() const { return m_lblCompact; }
    QLabel *lblReport() const { return m_lblReport; }

private:
    QWidget *buildConfigurationFrame();
    QWidget *buildAdministrationFrame();
    void fillTimeoutList(std::optional<int> timeout);
    // The entry chosen in the TCP Timeout list, in seconds.
    std::optional<int> selectedTimeout() const;
    // Puts a chosen file into the box, as asText writes it when given.
    void browse(QLineEdit *box, const QString &filter,
        const std::function<QString(const QString &)> &asText = {});
    // Test (program); says so when the program could not be started.
    void testProgram();
    // Sends a test mail from and to the typed sender through the typed server;
    // the outcome comes in a message box, the window going on meanwhile.
    void sendTestMail();
    void clearLogs();
    void compactDatabase();
    void createViewReport();
    // Shows "In Progress ..." while the function runs, then "Complete".
    void runShowingProgress(QLabel *label, const std::function<void()> &function);

    master &m_owner;
    int m_populateCount = 0;

    QLineEdit *m_tEmail = nullptr;
    QLineEdit *m_tSmtp = nullptr;
    QLineEdit *m_tAudio = nullptr;
    QLineEdit *m_tProgram = nullptr;
    QListWidget *m_lbInterval = nullptr;
    QCheckBox *m_cEmail = nullptr;
    QCheckBox *m_cAudio = nullptr;
    QCheckBox *m_cProgram = nullptr;
    CertificateWarningFrame *m_certWarning = nullptr;
    QCheckBox *m_cLogs = nullptr;
    QCheckBox *m_cReports = nullptr;
    QPushButton *m_btnBrowseAudio = nullptr;
    QPushButton *m_btnTestAudio = nullptr;
    QPushButton *m_btnBrowseProgram = nullptr;
    QPushButton *m_btnTestProgram = nullptr;
    QPushButton *m_btnSendTestMail = nullptr;
    QPointer<TestMail> m_testMail;
    QLabel *m_lblLogs = nullptr;
    QLabel *m_lblCompact = nullptr;
    QLabel *m_lblReport = nullptr;
};

} // namespace sentrel
