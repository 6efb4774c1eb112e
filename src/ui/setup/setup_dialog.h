#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QLayout;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace sentrel {

class AlertDispatch;
class AlertGroupRow;
class CertificateWarningFrame;
class Clock;
class CanaryFrame;
class DesktopFrame;
class MetricsFrame;
class MailSecurityFrame;
class MaintenanceFrame;
class ProxyFrame;
class TestMail;
class m;

// The setup dialog: the program-wide settings and three administration
// functions (clear the log, compact the database, create and view the
// report). Created once, then only hidden; each opening reloads it.
class frmControl : public QWidget
{
    Q_OBJECT
public:
    // A window of owner's, opened at its position: the settings of store, the
    // tests and mail failures of alerts, a test mail timed by clock.
    frmControl(m &store, AlertDispatch &alerts, const Clock &clock, QWidget &owner);

    void populateMe();
    // OK: writes all the settings and hides the dialog.
    void saveSettings();

private:
    QWidget *buildConfigurationFrame();
    QWidget *buildAdministrationFrame();
    QLayout *buildButtonRow();
    void fillTimeoutList(std::optional<int> timeout);
    // The entry chosen in the TCP Timeout list, in seconds.
    std::optional<int> selectedTimeout() const;
    // Puts a chosen file into the box, as asText writes it when given.
    void browse(QLineEdit *box, const QString &filter,
        const std::function<QString(const QString &)> &asText = {});
    // Test (sound) and Test (program): what they did goes on the test status
    // line; why they could not, there and in a message box.
    void testSound();
    void testProgram();
    void showTestResult(const QString &text, bool failed);
    void showTestStatus(const QString &text);
    // Sends a test mail from and to the typed sender through the typed server;
    // the status line says what it waits for, the outcome comes in a message
    // box, the window going on meanwhile.
    void sendTestMail();
    void clearLogs();
    void compactDatabase();
    void createViewReport();
    // Shows "In Progress ..." while the function runs, then "Complete".
    void runShowingProgress(QLabel *label, const std::function<void()> &function);

    m &m_store;
    AlertDispatch &m_alerts;
    const Clock &m_clock;

    QLineEdit *m_tEmail = nullptr;
    QLineEdit *m_tSmtp = nullptr;
    QLineEdit *m_tAudio = nullptr;
    QLineEdit *m_tProgram = nullptr;
    QListWidget *m_lbInterval = nullptr;
    QCheckBox *m_cEmail = nullptr;
    QCheckBox *m_cAudio = nullptr;
    QCheckBox *m_cProgram = nullptr;
    CertificateWarningFrame *m_certWarning = nullptr;
    DesktopFrame *m_desktop = nullptr;
    MetricsFrame *m_metrics = nullptr;
    CanaryFrame *m_canaries = nullptr;
    QCheckBox *m_cLogs = nullptr;
    QCheckBox *m_cReports = nullptr;
    QCheckBox *m_cReportUptime = nullptr; // the report's table of uptimes
    QPushButton *m_btnBrowseAudio = nullptr;
    QPushButton *m_btnTestAudio = nullptr;
    QPushButton *m_btnBrowseProgram = nullptr;
    QPushButton *m_btnTestProgram = nullptr;
    QPushButton *m_btnSendTestMail = nullptr;
    QLabel *m_lblTestStatus = nullptr; // what the last test did or does
    MailSecurityFrame *m_mailSecurity = nullptr;
    AlertGroupRow *m_alertGroup = nullptr;
    MaintenanceFrame *m_maintenance = nullptr; // the windows of every site
    ProxyFrame *m_proxy = nullptr;
    QPointer<TestMail> m_testMail;
    QLabel *m_lblLogs = nullptr;
    QLabel *m_lblCompact = nullptr;
    QLabel *m_lblReport = nullptr;
};

} // namespace sentrel
