// The setup dialog: the settings it shows and writes, the file choosers and
// tests of the alert sound and program, and the administration functions.
#include "ui/setup/setup_dialog.h"

#include "alerts/alert_dispatch.h"
#include "alerts/alert_test_texts.h"
#include "alerts/test_mail.h"
#include "base/product_site.h"
#include "report/status_report.h"
#include "store/store.h"
#include "ui/setup/alert_group_row.h"
#include "ui/setup/canary_frame.h"
#include "ui/setup/certificate_warning_frame.h"
#include "ui/setup/desktop_frame.h"
#include "ui/setup/mail_failure_list.h"
#include "ui/setup/mail_security_frame.h"
#include "ui/setup/metrics_frame.h"
#include "ui/setup/proxy_frame.h"
#include "ui/widgets/action_guard.h"
#include "ui/widgets/buddy_label.h"
#include "ui/widgets/control_names.h"
#include "ui/widgets/dialog_keys.h"
#include "ui/widgets/elided_label.h"
#include "ui/widgets/file_dialog.h"
#include "ui/widgets/maintenance_frame.h"
#include "ui/widgets/message_box.h"
#include "ui/widgets/ok_cancel_row.h"
#include "ui/widgets/screen_placement.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <utility>

namespace sentrel {

namespace {

// The time-outs offered, in seconds. fillTimeoutList finds the stored value by its exact text and
// selectedTimeout turns the text back into a number, so each entry must be a plain decimal without
// a unit or leading zeros.
const QStringList timeoutEntries{QStringLiteral("1"), QStringLiteral("10"), QStringLiteral("20"),
    QStringLiteral("30"), QStringLiteral("45"), QStringLiteral("60"), QStringLiteral("90"),
    QStringLiteral("120"), QStringLiteral("150"), QStringLiteral("180")};

const QString audioFilter = QStringLiteral("Audio Files (*.wav)");
#ifdef Q_OS_WIN
const QString programFilter = QStringLiteral("Program Files (*.exe *.bat *.vbs)");
#else
// Programs here are any executable file, with or without an extension.
const QString programFilter = QStringLiteral("Program Files (*)");
#endif

// Shown beside the button of an administration function by runShowingProgress.
const QString inProgress = QStringLiteral("In Progress ...");
const QString complete = QStringLiteral("Complete");

} // namespace

// Builds the pages and connects them, but reads no settings; populateMe does that. With Qt::Window
// the dialog is a window of its own, yet it remains a child of owner and is destroyed with it.
frmControl::frmControl(m &store, AlertDispatch &alerts, const Clock &clock, QWidget &owner)
    : QWidget(&owner, Qt::Window), m_store(store), m_alerts(alerts), m_clock(clock)
{
    setWindowTitle(QStringLiteral("Setup"));
    // Two columns, so that the first page fits a low screen: the configuration on
    // the left; on the right the other settings that OK saves, then the
    // functions that act at once. OK and Cancel last, under both, as a dialog
    // has them. Tab follows the columns, as the frames are made in this order.
    // What only some users need (the network's proxy, the canary addresses,
    // metrics for other programs, the maintenance windows of every site, which
    // are stored as they change) is on a page of its own, so that the first
    // page stays as it has always been and fits a low screen.
    auto *rows = new QVBoxLayout(this);
    // The tabs take the spare height through the stretch factor, and the button row added to the
    // same layout later stays visible below whichever page is open.
    auto *pages = new QTabWidget;
    pages->setObjectName(QStringLiteral("setupPages"));
    rows->addWidget(pages, 1);
    auto *generalPage = new QWidget;
    auto *columns = new QHBoxLayout(generalPage);
    pages->addTab(generalPage, QStringLiteral("General"));
    auto *left = new QVBoxLayout;
    auto *right = new QVBoxLayout;
    columns->addLayout(left, 1);
    columns->addLayout(right, 1);
    // Also creates the boxes and check boxes that nameControls and populateMe use through the
    // members, which are null until then.
    left->addWidget(buildConfigurationFrame());
    left->addStretch(1);
    // The frames are made without a parent; adding them to a layout that already belongs to a page
    // makes them children of that page, which then deletes them.
    right->addWidget(m_certWarning = new CertificateWarningFrame);
    m_desktop = new DesktopFrame(m_store.programDirectory());
    right->addWidget(m_desktop);
    right->addWidget(buildAdministrationFrame());
    // No member keeps this list, as neither populateMe nor saveSettings has anything to do with
    // it.
    right->addWidget(new MailFailureList(alerts));
    right->addStretch(1);
    auto *networkPage = new QWidget;
    auto *network = new QVBoxLayout(networkPage);
    network->addWidget(m_proxy = new ProxyFrame);
    network->addWidget(m_canaries = new CanaryFrame);
    network->addWidget(m_metrics = new MetricsFrame);
    network->addStretch(1);
    pages->addTab(networkPage, QStringLiteral("Network"));
    auto *maintenancePage = new QWidget;
    auto *maintenance = new QVBoxLayout(maintenancePage);
    // Works on the store directly, so saveSettings has no step for it and Cancel does not undo
    // what was changed here.
    maintenance->addWidget(m_maintenance = new MaintenanceFrame(m_store), 1);
    pages->addTab(maintenancePage, QStringLiteral("Maintenance"));
    rows->addLayout(buildButtonRow());
    nameControls({{this, "frmControl"}, {m_tEmail, "tEmail"}, {m_tSmtp, "tSmtp"},
        {m_tAudio, "tAudio"}, {m_tProgram, "tProgram"}, {m_lbInterval, "lbInterval"},
        {m_cEmail, "cEmail"}, {m_cAudio, "cAudio"}, {m_cProgram, "cProgram"}, {m_cLogs, "cLogs"},
        {m_cReports, "cReports"}, {m_btnBrowseAudio, "btnBrowseAudio"},
        {m_btnTestAudio, "btnTestAudio"}, {m_btnBrowseProgram, "btnBrowseProgram"},
        {m_btnTestProgram, "btnTestProgram"}, {m_lblLogs, "lblLogs"}, {m_lblCompact, "lblCompact"},
        {m_lblReport, "lblReport"}});
    // The proxy's test says how it went on the line of the other tests.
    connect(m_proxy, &ProxyFrame::testing, this, &frmControl::showTestStatus);
    // Goes through showTestResult, so a failed proxy test also opens a message box, just as a
    // failed sound or program test does.
    connect(m_proxy, &ProxyFrame::tested, this, &frmControl::showTestResult);
    // The buttons are looked up by object name because buildButtonRow keeps no pointers to them.
    // This must follow the addLayout call that makes them children of the dialog; before it
    // findChild would return null.
    giveDialogKeys(*this, findChild<QPushButton *>(QStringLiteral("btnOk")),
        findChild<QPushButton *>(QStringLiteral("btnCancel")));

    // Load: at the main window's position, inside the screen. The opener's
    // populateMe fills it, on the first opening as on every other.
    placeOnScreen(*this, owner.pos(), owner);
}

// Makes the controls first, then lays them out in a grid: labels in column 0, boxes in column 1,
// and buttons in columns 2 and 3. The button connections come last, when every control they use
// exists.
QWidget *frmControl::buildConfigurationFrame()
{
    auto *frame = new QGroupBox(QStringLiteral("Configuration Data"));
    frame->setObjectName(QStringLiteral("fraConfiguration"));
    m_tEmail = new QLineEdit;
    m_tSmtp = new QLineEdit;
    m_tSmtp->setToolTip(QStringLiteral("The mail server: a host name or address, port 25, or "
                                       "host:port (mail.example.org:2525, [::1]:2525)"));
    m_btnSendTestMail = new QPushButton(QStringLiteral("Send Test E-mail"));
    m_btnSendTestMail->setObjectName(QStringLiteral("btnSendTestMail"));
    m_btnSendTestMail->setToolTip(
        QStringLiteral("Sends a test mail from and to the Email address through the SMTP server"));
    m_tAudio = new QLineEdit;
    m_tProgram = new QLineEdit;
    m_btnBrowseAudio = new QPushButton(QStringLiteral("Browse"));
    m_btnTestAudio = new QPushButton(QStringLiteral("Test"));
    m_btnBrowseProgram = new QPushButton(QStringLiteral("Browse"));
    m_btnTestProgram = new QPushButton(QStringLiteral("Test"));
    // An address or a path needs room: each box shows some 24 characters
    // however narrow the dialog is made.
    for (QLineEdit *box : {m_tEmail, m_tSmtp, m_tAudio, m_tProgram})
        box->setMinimumWidth(24 * box->fontMetrics().averageCharWidth());
    m_lbInterval = new QListWidget;
    m_lbInterval->setSelectionMode(QAbstractItemView::SingleSelection);
    // The fixed height lets the list scroll through its entries instead of making the whole page
    // taller.
    m_lbInterval->setFixedHeight(72);
    m_cEmail = new QCheckBox(QStringLiteral("Email"));
    m_cAudio = new QCheckBox(QStringLiteral("Audio"));
    m_cProgram = new QCheckBox(QStringLiteral("Program"));
    m_cLogs = new QCheckBox(QStringLiteral("Logs"));
    m_cReports = new QCheckBox(QStringLiteral("Reports"));
    auto *grid = new QGridLayout(frame);
    // Adds a labelled box below everything placed so far, since rowCount is the first row not yet
    // used. It returns that row, so that the caller can put buttons beside the box.
    const auto addRow = [grid](const QString &label, QWidget *box) {
        const int row = grid->rowCount();
        grid->addWidget(buddyLabel(label, box), row, 0);
        grid->addWidget(box, row, 1);
        return row;
    };
    addRow(QStringLiteral("Email"), m_tEmail);
    const int smtpRow = addRow(QStringLiteral("SMTP"), m_tSmtp);
    // Spans the two columns that hold Browse and Test in the sound and program rows.
    grid->addWidget(m_btnSendTestMail, smtpRow, 2, 1, 2);
    m_mailSecurity = new MailSecurityFrame;
    grid->addWidget(m_mailSecurity, grid->rowCount(), 1, 1, 3);
    const int audioRow = addRow(QStringLiteral("Audio"), m_tAudio);
    grid->addWidget(m_btnBrowseAudio, audioRow, 2);
    grid->addWidget(m_btnTestAudio, audioRow, 3);
    const int programRow = addRow(QStringLiteral("Program"), m_tProgram);
    grid->addWidget(m_btnBrowseProgram, programRow, 2);
    grid->addWidget(m_btnTestProgram, programRow, 3);
    // One line under the tests says what the last one did, or does; the
    // whole text is its tooltip.
    m_lblTestStatus = new ElidedLabel;
    m_lblTestStatus->setObjectName(QStringLiteral("lblTestStatus"));
    grid->addWidget(m_lblTestStatus, grid->rowCount(), 1, 1, 3);
    const int timeoutRow = addRow(QStringLiteral("TCP Timeout"), m_lbInterval);
    // Shares the row of the time-out list, in the button columns to its right, and so needs no
    // height of its own.
    grid->addWidget(m_alertGroup = new AlertGroupRow, timeoutRow, 2, 1, 2);
    auto *flags = new QHBoxLayout;
    // The flags get a layout of their own, so that their widths do not disturb the columns of the
    // grid above.
    for (QCheckBox *flag : {m_cEmail, m_cAudio, m_cProgram, m_cLogs, m_cReports})
        flags->addWidget(flag);
    grid->addLayout(flags, grid->rowCount(), 0, 1, 4);
    m_cReportUptime = new QCheckBox(QStringLiteral("Reports show each site's uptime"));
    m_cReportUptime->setObjectName(QStringLiteral("cReportUptime"));
    m_cReportUptime->setToolTip(QStringLiteral(
        "Ends the report with each address's uptime of the day and average response time"));
    grid->addWidget(m_cReportUptime, grid->rowCount(), 0, 1, 4);

    // No text conversion is passed, so the chosen path enters the box unchanged.
    connect(
        m_btnBrowseAudio, &QPushButton::clicked, this, [this] { browse(m_tAudio, audioFilter); });
    // A program path with a blank goes in quoted, so that it stays one word.
    connect(m_btnBrowseProgram, &QPushButton::clicked, this,
        [this] { browse(m_tProgram, programFilter, &AlertDispatch::quotedProgram); });
    // The tests use what is typed, saved or not.
    connect(m_btnTestAudio, &QPushButton::clicked, this, &frmControl::testSound);
    connect(m_btnTestProgram, &QPushButton::clicked, this, &frmControl::testProgram);
    connect(m_btnSendTestMail, &QPushButton::clicked, this, &frmControl::sendTestMail);
    return frame;
}

// OK leads to saveSettings, which decides whether the dialog closes. Cancel merely hides it: the
// typed text stays in the boxes until populateMe overwrites it at the next opening.
QLayout *frmControl::buildButtonRow()
{
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;
    // okCancelRow fills in both pointers, so the connections can be made only after it.
    QHBoxLayout *buttons = okCancelRow(btnOk, btnCancel);
    connect(btnOk, &QPushButton::clicked, this, &frmControl::saveSettings);
    connect(btnCancel, &QPushButton::clicked, this, &QWidget::hide);
    return buttons;
}

// Each function gets a button and a label for its progress. The three labels are kept as members
// because the functions write to them through runShowingProgress.
QWidget *frmControl::buildAdministrationFrame()
{
    auto *frame = new QGroupBox(QStringLiteral("Administration Functions"));
    frame->setObjectName(QStringLiteral("fraAdministration"));
    auto *grid = new QGridLayout(frame);
    // Takes the slot as a member function pointer, connects it to the new button, and hands back
    // the label rather than the button, since only the label changes later.
    const auto addFunction = [this, grid](const QString &caption, const QString &labelText,
                                 void (frmControl::*function)()) {
        const int row = grid->rowCount();
        auto *button = new QPushButton(caption);
        auto *label = new QLabel(labelText);
        grid->addWidget(button, row, 0);
        grid->addWidget(label, row, 1);
        connect(button, &QPushButton::clicked, this, function);
        return label;
    };
    m_lblLogs = addFunction(
        QStringLiteral("Clear Logs"), QStringLiteral("logs ..."), &frmControl::clearLogs);
    m_lblCompact = addFunction(QStringLiteral("Compact Database"), QStringLiteral("compact ..."),
        &frmControl::compactDatabase);
    m_lblReport = addFunction(QStringLiteral("Create / View Report"), QStringLiteral("report ..."),
        &frmControl::createViewReport);
    grid->setColumnStretch(1, 1);
    return frame;
}

// Fills every page from the store, replacing whatever a cancelled opening left in the boxes. The
// opener has to call it before each showing.
void frmControl::populateMe()
{
    guardAction(this, [this] {
        // Read once, so that all the boxes and frames filled from it show the same state of the
        // settings.
        const Settings settings = m_store.settings();
        m_tEmail->setText(settings.senderEmail);
        m_tSmtp->setText(settings.smtpServer);
        m_tAudio->setText(settings.soundFile);
        m_tProgram->setText(settings.programCommand);
        fillTimeoutList(settings.timeout);
        // A missing flag reads as false.
        m_cLogs->setChecked(settings.logChecks);
        m_cReports->setChecked(settings.periodicReports);
        m_cReportUptime->setChecked(settings.reportUptime);
        m_cEmail->setChecked(settings.emailAlerts);
        m_cAudio->setChecked(settings.soundAlerts);
        m_cProgram->setChecked(settings.programAlerts);
        m_certWarning->load(settings.certWarnDays);
        m_desktop->load(settings);
        m_canaries->load(settings);
        m_mailSecurity->load(settings);
        m_metrics->load(settings);
        m_alertGroup->load(settings);
        // Takes no settings: the frame was given the store when it was made.
        m_maintenance->showEverySite();
        m_proxy->load(settings);
    });
}

// Selects the entry whose text equals the stored number. For example, 45 is found at index 4 and
// selects the fifth row, while 25 gives index -1, which selects nothing; saving then keeps the 25.
void frmControl::fillTimeoutList(std::optional<int> timeout)
{
    // The dialog is reused, so without this each opening would append the entries once more.
    m_lbInterval->clear();
    m_lbInterval->addItems(timeoutEntries);
    // A time-out that is missing, no number or none of the entries selects nothing.
    m_lbInterval->setCurrentRow(
        timeout ? static_cast<int>(timeoutEntries.indexOf(QString::number(*timeout))) : -1);
}

// Checks first, then stores everything in one write, then applies the autostart, and hides the
// dialog only if all of this succeeded. On each earlier exit the dialog stays open with the typed
// text intact.
void frmControl::saveSettings()
{
    if (const QString refused = m_metrics->addressError(); !refused.isEmpty()) {
        MessageBox::information(this, refused);
        return;
    }
    // Set as the last step of the guarded action, so it stays false when the action ends early.
    bool saved = false;
    // The second check runs only when the first passes, so the user is not told about both at
    // once. Both come before the guarded action, so a refused value leaves the store untouched.
    if (!m_proxy->checkProxy() || !m_canaries->checkAddresses())
        return;
    guardAction(this, [&] {
        // With no entry selected the stored time-out stays as it is.
        Settings settings = m_store.settings();
        if (const std::optional<int> timeout = selectedTimeout())
            settings.timeout = timeout;
        // From here on the fields of a copy of the stored settings are overwritten; a setting
        // without a control in this dialog keeps its stored value.
        settings.senderEmail = m_tEmail->text();
        settings.smtpServer = m_tSmtp->text();
        settings.soundFile = m_tAudio->text();
        settings.programCommand = m_tProgram->text();
        settings.logChecks = m_cLogs->isChecked();
        settings.periodicReports = m_cReports->isChecked();
        settings.reportUptime = m_cReportUptime->isChecked();
        settings.emailAlerts = m_cEmail->isChecked();
        settings.soundAlerts = m_cAudio->isChecked();
        settings.programAlerts = m_cProgram->isChecked();
        settings.certWarnDays = m_certWarning->warnDays();
        m_desktop->store(settings);
        m_canaries->store(settings);
        m_mailSecurity->save(settings);
        m_metrics->store(settings);
        m_proxy->save(settings);
        m_alertGroup->store(settings);
        // The single write to the store, placed after all the frames have put their values into
        // the copy; a frame stored after it would lose its changes.
        m_store.saveSettings(settings);
        saved = true;
    });
    QString autostartError;
    // Not tried unless the settings were saved. If it fails, the reason is shown and the dialog
    // stays open, but the settings written above remain stored.
    if (saved && !m_desktop->applyAutostart(autostartError)) {
        MessageBox::information(this, autostartError);
        return;
    }
    if (saved)
        hide();
}

// Returns nothing when no entry is selected, which saveSettings takes as keeping the stored
// time-out and sendTestMail as using the stored one.
std::optional<int> frmControl::selectedTimeout() const
{
    const QList<QListWidgetItem *> selected = m_lbInterval->selectedItems();
    if (selected.isEmpty())
        return std::nullopt;
    // The list allows a single selection, and its texts come from timeoutEntries, so the
    // conversion yields the number shown.
    return selected.constFirst()->text().toInt();
}

// Changes only the text of the box; the choice reaches the store when OK is pressed. The file
// dialog starts in the program's directory.
void frmControl::browse(
    QLineEdit *box, const QString &filter, const std::function<QString(const QString &)> &asText)
{
    const std::optional<QString> chosen
        = FileDialog::getOpenFileName(this, QString(), m_store.programDirectory(), filter);
    // Without a choice the box keeps its text. An empty asText tests as false, and then the path
    // is used as it is.
    if (chosen)
        box->setText(asText ? asText(*chosen) : *chosen);
}

void frmControl::testSound()
{
    const QString path = m_tAudio->text();
    // A blank path never reaches playWave and counts as not played; otherwise a nonzero result
    // means that the sound was played.
    const bool played = !path.trimmed().isEmpty() && m_alerts.playWave(path) != 0;
    // soundFailure is read after the attempt, so that it can describe this one.
    showTestResult(soundTestText(path, played, m_alerts.soundFailure()), !played);
}

void frmControl::testProgram()
{
    // The command is passed on whole, arguments included; programOf serves only to rule out a text
    // that names no program, for which nothing is started.
    const QString command = m_tProgram->text();
    const bool started
        = !AlertDispatch::programOf(command).isEmpty() && m_alerts.testShellExecuteAlert(command);
    showTestResult(programTestText(command, started), !started);
}

void frmControl::showTestResult(const QString &text, bool failed)
{
    // Written before the message box opens, so that the line already shows this result, not the
    // previous one, while the box waits.
    showTestStatus(text);
    if (failed)
        MessageBox::information(this, text);
}

void frmControl::showTestStatus(const QString &text)
{
    m_lblTestStatus->setText(text);
    // The label may cut a long text short, so the tooltip carries all of it and has to change
    // along with the label.
    m_lblTestStatus->setToolTip(text);
}

// Starts the mail and returns; the callback passed to send finishes the test. From here until that
// callback m_testMail is set and the button is disabled, so one test runs at a time.
void frmControl::sendTestMail()
{
    if (m_testMail)
        return;
    // The time-out chosen in the dialog, saved or not, else the one in force.
    int waitSeconds = selectedTimeout().value_or(0);
    // 0 stands for no selection, which cannot be confused with a choice because the smallest entry
    // is 1.
    if (waitSeconds == 0)
        guardAction(this, [&] { waitSeconds = m_store.settings().timeoutSeconds(); });
    m_btnSendTestMail->setEnabled(false);
    // The dialog is the parent, so a test still running when the dialog is destroyed goes with it.
    m_testMail = new TestMail(m_clock, this);
    connect(m_testMail, &TestMail::progress, this, &frmControl::showTestStatus);
    // The typed address is passed twice, as sender and as recipient, so the test mail reaches
    // nobody else. The server and the account also come from the controls rather than from the
    // store.
    m_testMail->send(m_tSmtp->text(), m_mailSecurity->account(), m_tEmail->text(), m_tEmail->text(),
        waitSeconds, publicHomePageUrl(m_store.programDirectory()),
        [this](const TestMailOutcome &outcome) {
            // Clearing the member first makes room for the next test. The object is deleted later,
            // not at once, because this callback is run on its behalf and it may still be in use
            // when the callback returns.
            std::exchange(m_testMail, nullptr)->deleteLater();
            m_btnSendTestMail->setEnabled(true);
            showTestStatus(outcome.sent
                    ? QStringLiteral("The test e-mail was sent: ") + outcome.text
                    : QStringLiteral("The test e-mail could not be sent: ") + outcome.text);
            // A fingerprint in the outcome means that the user can be asked to trust the server,
            // so that question takes the place of the plain message below.
            if (!outcome.untrustedFingerprint.isEmpty())
                return m_mailSecurity->offerToTrust(outcome.text, outcome.untrustedFingerprint);
            MessageBox::information(this,
                outcome.sent
                    ? QStringLiteral("The test e-mail was sent. The server answered:\n")
                        + outcome.text
                    : QStringLiteral("The test e-mail could not be sent.\n") + outcome.text);
        });
}

// Common frame of the administration functions. The function runs to its end on the calling
// thread, inside guardAction, so the label can change only before and after it.
void frmControl::runShowingProgress(QLabel *label, const std::function<void()> &function)
{
    label->setText(inProgress);
    // setText alone merely schedules painting, which could wait until the function has finished;
    // repaint draws the label immediately.
    label->repaint();
    guardAction(this, function);
    label->setText(complete);
    label->repaint();
}

void frmControl::clearLogs()
{
    runShowingProgress(m_lblLogs, [this] {
        // The question is asked inside the guarded function. Answering No returns from the lambda
        // only, before the log is touched.
        if (!MessageBox::question(
                this, QStringLiteral("Are You Sure You Want To Delete All Logs?")))
            return;
        m_store.clearLog();
        MessageBox::information(this, QStringLiteral("Logs Cleared"));
    });
}

void frmControl::compactDatabase()
{
    runShowingProgress(m_lblCompact, [this] {
        if (!MessageBox::question(this,
                QStringLiteral("Compacting the database may take several minutes and disable this "
                               "application during that time. Are You Sure You Want To Compact "
                               "This DataBase?")))
            return;
        // compact runs while the argument is being worked out, so the box opens after the work has
        // ended and its text follows from the result.
        MessageBox::information(this,
            m_store.compact() ? QStringLiteral("Compact Successful")
                              : QStringLiteral("Compact Failed - Data May Be Corrupt"));
    });
}

void frmControl::createViewReport()
{
    // Declared outside the lambda, which fills it by reference, so that the report can be opened
    // after the progress display is done.
    QString path;
    runShowingProgress(m_lblReport, [&] { path = StatusReport(m_store).createReport(); });
    // The path is still empty if the action ended before it was assigned; then there is nothing to
    // open.
    if (!path.isEmpty())
        m_alerts.openFileFromSystem(path);
}

} // namespace sentrel
