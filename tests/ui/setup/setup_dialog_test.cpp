// The setup dialog: the settings it shows and writes, the file choosers and
// tests of the alert sound and program, and the administration functions.
#include "ui/dialog_fixture.h"

#include "alerts/alert_dispatch.h"
#include "base/product_site.h"
#include "base/timestamp.h"
#include "metrics/metrics_service.h"
#include "support/http_server.h"
#include "support/named_widget.h"
#include "support/proxy_servers.h"
#include "support/refused_port.h"
#include "support/smtp_server.h"
#include "support/sqlite_probe.h"
#include "support/test_certificate.h"
#include "ui/setup/setup_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace sentrel::test {
namespace {

using SetupTest = DialogTest;

// Opens the dialog the way the main window does and then looks it up. The same dialog object is
// shown again on a later call, so pointers to its controls stay good after OK or Cancel. The
// callers check the result for null.
frmControl *openSetup(master &window)
{
    window.openSetup();
    return newestWindow<frmControl>(&window);
}

QString selectedTimeout(const frmControl &dialog)
{
    const QList<QListWidgetItem *> selected
        = control<QListWidget>(&dialog, "lbInterval")->selectedItems();
    return selected.isEmpty() ? u"<none>"_s : selected.constFirst()->text();
}

// Types the test server and me@example.com as the sender; the button that sends.
QPushButton *typeTestMailSettings(frmControl *dialog, const SmtpServer &mail)
{
    // Only the boxes are filled and nothing is saved, so a test that gets its mail through shows
    // that the button reads what is typed. The port comes from the running test server.
    control<QLineEdit>(dialog, "tSmtp")->setText(u"127.0.0.1:"_s + QString::number(mail.port()));
    control<QLineEdit>(dialog, "tEmail")->setText(u"me@example.com"_s);
    return findButton(dialog, u"Send Test E-mail"_s);
}

// Tabs from the control named first round the dialog: the focus passes the
// named stops in their order, each control inside one of them or one itself,
// then the given last stop, and comes back to the first.
void tabRoundOf(QWidget *dialog, const char *firstName, const QList<const char *> &names,
    QWidget *lastStop)
{
    // The stops are kept as widgets in the expected order, and their positions in this list are
    // the numbers compared at the end.
    QList<QWidget *> stops;
    for (const char *name : names)
        stops.append(control<QWidget>(dialog, name));
    stops.append(lastStop);
    // Turns the focused widget into the position of its stop. A widget outside all of them gives
    // -1, which stays in the recorded order and makes the last comparison fail.
    const auto stopOf = [&stops](const QWidget *focused) {
        // Both tests are needed: isAncestorOf is false for the widget itself, and stops such as
        // btnOk or the tab bar take the focus directly, while a frame holds the control that has
        // it.
        for (qsizetype stop = 0; stop < stops.size(); ++stop)
            if (stops[stop] == focused || stops[stop]->isAncestorOf(focused))
                return stop;
        return qsizetype(-1);
    };
    QWidget *first = control<QWidget>(dialog, firstName);
    first->setFocus(Qt::TabFocusReason);
    QList<qsizetype> order;
    QStringList visited;
    QWidget *focused = first;
    // The body runs before the condition because the round starts on the very widget that ends it.
    do {
        visited.append(focused->objectName());
        // Controls that follow each other inside one stop count once. A frame that is left and
        // entered again is recorded twice, so 0, 1, 0, 2 does not pass for 0, 1, 2.
        if (order.isEmpty() || order.constLast() != stopOf(focused))
            order.append(stopOf(focused));
        // The focus is read back from the dialog after each key. The limit of 100 visited widgets
        // ends the loop when the focus gets caught in a circle that leaves out the first control.
        QTest::keyClick(focused, Qt::Key_Tab);
        focused = dialog->focusWidget();
    } while (focused && focused != first && visited.size() < 100);
    EXPECT_EQ(focused, first) << "round again from " << firstName;
    // For stops numbered 0 to n-1 the round must be exactly that row, so a skipped, repeated or
    // foreign stop fails. The visited names are printed to show where it went wrong.
    QList<qsizetype> expected;
    for (qsizetype stop = 0; stop < stops.size(); ++stop)
        expected.append(stop);
    EXPECT_EQ(order, expected) << visited.join(u", "_s).toStdString();
}

// The values shared by several tests. The check boxes are a mix of on and off, so a box that is
// tied to the wrong setting is likely to be noticed, and 45 is an entry of the timeout list.
void storeSettings(m &store)
{
    changeSettings(store, [&](Settings &values) {
        values.senderEmail = u"alerts@example.com"_s;
        values.smtpServer = u"mail.example.com"_s;
        values.soundFile = u"/sounds/alarm.wav"_s;
        values.programCommand = u"/usr/bin/page-me ~1~"_s;
        values.timeout = 45;
        values.logChecks = false;
        values.periodicReports = true;
        values.emailAlerts = true;
        values.soundAlerts = false;
        values.programAlerts = true;
    });
}

// Counts through the store's own connection. A count yields a row even for an empty table, so -1
// means that the query gave nothing and cannot be mistaken for an empty log.
qint64 logCount(m &store)
{
    SqliteStatement statement = store.connection().prepare(u"select count(*) from log"_s);
    return statement.next() ? statement.integer(0) : -1;
}

// OK and Cancel end the dialog, under every frame: first the settings that OK
// saves, then the administration functions, which act at once. The
// configuration has a column of its own, the other frames stand beside it.
TEST_F(SetupTest, OkAndCancelFollowEverySettingTheySave)
{
    frmControl *dialog = openSetup(*window);
    dialog->show();
    // Positions mean something only after the layout has run, so the dialog has to be on the
    // screen before anything is measured.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    // Positions are mapped to the dialog, since y() alone is relative to the parent and could not
    // be compared between controls in different frames.
    const auto top = [dialog](const char *name) {
        return control<QWidget>(dialog, name)->mapTo(dialog, QPoint()).y();
    };
    // The point one height below the top is the first row under the widget. Comparing with "less
    // or equal" therefore lets two widgets touch but not overlap.
    const auto bottom = [dialog](const char *name) {
        const QWidget *widget = control<QWidget>(dialog, name);
        return widget->mapTo(dialog, QPoint(0, widget->height())).y();
    };
    for (const char *setting :
        {"tEmail", "lbInterval", "cReports", "grpCertWarning", "fraDesktop"})
        EXPECT_LE(bottom(setting), top("btnOk")) << setting;
    EXPECT_EQ(top("btnOk"), top("btnCancel"));
    EXPECT_LT(control<QWidget>(dialog, "btnOk")->mapTo(dialog, QPoint()).x(),
        control<QWidget>(dialog, "btnCancel")->mapTo(dialog, QPoint()).x());
    EXPECT_LE(bottom("lbMailFailures"), top("btnOk"));
    // The administration functions come below the settings, so lblLogs must not begin above the
    // end of the Desktop frame.
    EXPECT_LE(bottom("fraDesktop"), top("lblLogs"));

    const auto left = [dialog](const char *name) {
        return control<QWidget>(dialog, name)->mapTo(dialog, QPoint()).x();
    };
    const auto right = [dialog](const char *name) {
        const QWidget *widget = control<QWidget>(dialog, name);
        return widget->mapTo(dialog, QPoint(widget->width(), 0)).x();
    };
    // Each of these frames has to begin at or beyond the right edge of the configuration, which is
    // what puts them in a column beside it.
    for (const char *frame :
        {"grpCertWarning", "fraDesktop", "fraAdministration", "fraMailFailures"})
        EXPECT_GE(left(frame), right("fraConfiguration")) << frame;
    EXPECT_EQ(top("grpCertWarning"), top("fraConfiguration"));
    EXPECT_LE(bottom("fraConfiguration"), top("btnOk"));
    EXPECT_EQ(right("btnCancel"), right("setupPages")) << "right-aligned under the pages";

    // The proxy, the canary addresses and the metrics have the next page, over
    // OK and Cancel too.
    control<QTabWidget>(dialog, "setupPages")->setCurrentIndex(1);
    // isVisible is false for controls on a page that is not the current one, so this also shows
    // that the three frames are on the page just selected.
    for (const char *setting : {"fraProxy", "grpCanaries", "fraMetrics"}) {
        EXPECT_TRUE(control<QWidget>(dialog, setting)->isVisible()) << setting;
        EXPECT_LE(bottom(setting), top("btnOk")) << setting;
    }
    EXPECT_LT(bottom("fraProxy"), top("grpCanaries"));
    EXPECT_LT(bottom("grpCanaries"), top("fraMetrics"));
}

// Tab goes down the configuration, then down the frames beside it, then to
// OK and Cancel and the pages' tabs, and comes round again; on the next pages
// down their frames the same way.
TEST_F(SetupTest, TabGoesColumnByColumnThenToOkAndCancel)
{
    frmControl *dialog = openSetup(*window);
    // Hidden widgets take no part in the tab order, so the round begins only after the dialog is
    // shown.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    auto *pages = control<QTabWidget>(dialog, "setupPages");
    // The round begins at a control inside the first frame named, as the recorded order has to
    // start with stop 0. The tab bar is handed over as a widget and closes the round on each page.
    tabRoundOf(dialog, "tEmail",
        {"fraConfiguration", "grpCertWarning", "fraDesktop", "fraAdministration",
            "fraMailFailures", "btnOk", "btnCancel"},
        pages->tabBar());
    // The buttons and the tab bar are shared by the pages, so they end this round too; only the
    // frames before them change.
    pages->setCurrentIndex(1);
    tabRoundOf(dialog, "tProxy", {"fraProxy", "grpCanaries", "fraMetrics", "btnOk", "btnCancel"},
        pages->tabBar());
    pages->setCurrentIndex(2);
    tabRoundOf(dialog, "lstMaintenance", {"fraMaintenance", "btnOk", "btnCancel"},
        pages->tabBar());
}

TEST_F(SetupTest, OpensWithTheStoredSettings)
{
    storeSettings(store());
    frmControl *dialog = openSetup(*window);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(control<QLineEdit>(dialog, "tEmail")->text(), u"alerts@example.com"_s);
    EXPECT_EQ(control<QLineEdit>(dialog, "tSmtp")->text(), u"mail.example.com"_s);
    EXPECT_EQ(control<QLineEdit>(dialog, "tAudio")->text(), u"/sounds/alarm.wav"_s);
    EXPECT_EQ(control<QLineEdit>(dialog, "tProgram")->text(), u"/usr/bin/page-me ~1~"_s);
    // The count guards the list itself, since a lost entry would leave databases that hold its
    // value with nothing selected.
    EXPECT_EQ(control<QListWidget>(dialog, "lbInterval")->count(), 10);
    EXPECT_EQ(selectedTimeout(*dialog), u"45"_s);
    EXPECT_FALSE(control<QCheckBox>(dialog, "cLogs")->isChecked());
    EXPECT_TRUE(control<QCheckBox>(dialog, "cReports")->isChecked());
    EXPECT_TRUE(control<QCheckBox>(dialog, "cEmail")->isChecked());
    EXPECT_FALSE(control<QCheckBox>(dialog, "cAudio")->isChecked());
    EXPECT_TRUE(control<QCheckBox>(dialog, "cProgram")->isChecked());
}

// One stored timeout and the entry that should be selected for it. The stored value is a QVariant
// so that a missing value, a null one, can be told apart from zero.
struct TimeoutCase
{
    const char *name;
    QVariant stored;
    QString selected;
};

// GoogleTest finds this by argument type and prints the case's name in its messages instead of the
// bytes of the struct.
void PrintTo(const TimeoutCase &c, std::ostream *os)
{
    *os << c.name;
}

using TimeoutTest = DialogTestWithParam<TimeoutCase>;

// A timeout that is not in the list selects nothing, and OK must then leave the stored value alone
// instead of writing an empty or a first entry over it.
TEST_P(TimeoutTest, OpensWithItsEntryOrNoneAndOkKeepsIt)
{
    const TimeoutCase &c = GetParam();
    store().setControl(u"timeout"_s, c.stored);
    frmControl *dialog = openSetup(*window);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(selectedTimeout(*dialog), c.selected);

    click(dialog, u"OK"_s);
    EXPECT_FALSE(dialog->isVisible());
    const QVariant after = store().getControl(u"timeout"_s);
    // Null is compared separately, because toInt() gives 0 for a missing value and for a stored
    // zero alike.
    EXPECT_EQ(after.isNull(), c.stored.isNull());
    EXPECT_EQ(after.toInt(), c.stored.toInt());
}

// 180 is an entry of the list, 7 is a valid number that the list does not offer, and the null
// QVariant is a control row without a timeout.
INSTANTIATE_TEST_SUITE_P(Timeouts, TimeoutTest,
    ::testing::Values(TimeoutCase{"AnEntry", 180, u"180"_s}, TimeoutCase{"NoEntry", 7, u"<none>"_s},
        TimeoutCase{"Missing", QVariant(), u"<none>"_s}));

TEST_F(SetupTest, OkWritesAllTenKeysInOrderEveryTime)
{
    storeSettings(store());
    frmControl *dialog = openSetup(*window);
    ASSERT_NE(dialog, nullptr);
    // Settings changed behind the dialog's back show whether a key is written
    // even when the user did not touch it; a trigger per column records the order.
    SqliteConnection &db = store().connection();
    // Temporary tables and triggers belong to one connection. This is the connection the store
    // writes through, so its updates fire the triggers, and nothing of them stays in the database
    // file.
    db.execute(u"create temp table writes (n integer primary key, key text)"_s);
    // This is also the order in which the keys must be written. SQLite ignores the case of column
    // names, so cemail here is the cEmail used below.
    const QStringList columns{u"email"_s, u"smtp"_s, u"audio"_s, u"timeout"_s, u"program"_s,
        u"clogs"_s, u"creports"_s, u"cemail"_s, u"caudio"_s, u"cprogram"_s};
    // An "update of" trigger fires when its column is named in the update, even if the value stays
    // the same. That makes it show writes that change nothing.
    for (const QString &column : columns)
        db.execute(u"create temp trigger write_%1 after update of %1 on main.control"
                   " begin insert into writes (key) values ('%1'); end"_s.arg(column));
    // The dialog is already open and still shows the earlier values. If OK skipped untouched
    // fields, "changed elsewhere" would survive in the database.
    for (const QString &text : {u"email"_s, u"smtp"_s, u"audio"_s, u"program"_s})
        store().setControl(text, u"changed elsewhere"_s);
    store().setControl(u"timeout"_s, 90);
    store().setControl(u"cEmail"_s, false);
    // The changes made just above fired the triggers too, so their rows have to go before OK is
    // clicked.
    db.execute(u"delete from writes"_s);
    control<QLineEdit>(dialog, "tSmtp")->setText(u"smtp.example.net"_s);

    click(dialog, u"OK"_s);
    QStringList written;
    SqliteStatement rows = db.prepare(u"select key from writes order by n"_s);
    while (rows.next())
        written << rows.text(0);
    // A missing key, a key written twice and a changed order all fail here, as the whole list is
    // compared.
    EXPECT_EQ(written, columns);
    const Settings saved = store().settings();
    // The sender was not edited, yet the value shown in the dialog has replaced the one set behind
    // its back. The same goes for the timeout, 45 over 90, and for the mail alerts, on again over
    // off.
    EXPECT_EQ(saved.senderEmail, u"alerts@example.com"_s);
    EXPECT_EQ(saved.smtpServer, u"smtp.example.net"_s);
    EXPECT_EQ(saved.programCommand, u"/usr/bin/page-me ~1~"_s);
    EXPECT_EQ(saved.timeout, 45);
    EXPECT_TRUE(saved.emailAlerts);
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(SetupTest, CancelThenReopeningShowsTheStoredValuesNotTheEdits)
{
    storeSettings(store());
    frmControl *dialog = openSetup(*window);
    ASSERT_NE(dialog, nullptr);
    // A text box, a list and a check box are all edited, so that each kind of control has
    // something to lose.
    control<QLineEdit>(dialog, "tEmail")->setText(u"edited@example.com"_s);
    control<QLineEdit>(dialog, "tProgram")->setText(u"edited"_s);
    control<QListWidget>(dialog, "lbInterval")->setCurrentRow(0);
    control<QCheckBox>(dialog, "cLogs")->setChecked(true);

    click(dialog, u"Cancel"_s);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(store().settings().senderEmail, u"alerts@example.com"_s);

    // As the same object is shown again, its controls would still hold the edits. Opening has to
    // load the stored values anew each time, not just when the dialog is created.
    EXPECT_EQ(openSetup(*window), dialog) << "created once, then only hidden";
    EXPECT_EQ(control<QLineEdit>(dialog, "tEmail")->text(), u"alerts@example.com"_s);
    EXPECT_EQ(control<QLineEdit>(dialog, "tProgram")->text(), u"/usr/bin/page-me ~1~"_s);
    EXPECT_EQ(selectedTimeout(*dialog), u"45"_s);
    EXPECT_FALSE(control<QCheckBox>(dialog, "cLogs")->isChecked());
}

// The flag chooses between the sound and the program row of the dialog, and the answer is what the
// file chooser returns: a file that is there, nothing, or a path without a file.
struct BrowseCase
{
    const char *name;
    bool sound;
    enum Answer { ExistingFile, Cancel, MissingFile } answer;
};

void PrintTo(const BrowseCase &c, std::ostream *os)
{
    *os << c.name;
}

using BrowseTest = DialogTestWithParam<BrowseCase>;

// Only the first answer may change the box. Cancelling and a path that does not exist both leave
// the earlier text standing.
TEST_P(BrowseTest, PutsOnlyAChosenExistingFileIntoTheBox)
{
    const BrowseCase &c = GetParam();
    frmControl *dialog = openSetup(*window);
    ASSERT_NE(dialog, nullptr);
    QLineEdit *box
        = c.sound ? control<QLineEdit>(dialog, "tAudio") : control<QLineEdit>(dialog, "tProgram");
    // A known text in the box makes "left alone" different from "emptied".
    box->setText(u"as it was"_s);
    const QString existing = dir.file(u"chosen.wav"_s);
    QFile file(existing);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // The answer is set before the click, because in testing mode the chooser returns it instead
    // of waiting for a user. nullopt is the cancelled dialog, and missing.wav is never created.
    if (c.answer == BrowseCase::ExistingFile)
        FileDialog::setNextFileName(existing);
    else if (c.answer == BrowseCase::MissingFile)
        FileDialog::setNextFileName(dir.file(u"missing.wav"_s));
    else
        FileDialog::setNextFileName(std::nullopt);

    (c.sound ? control<QPushButton>(dialog, "btnBrowseAudio")
             : control<QPushButton>(dialog, "btnBrowseProgram"))
        ->click();
    // The request that was made is checked as well: the chooser starts in the program directory,
    // with the filter that fits the row.
    EXPECT_EQ(FileDialog::lastRequest().directory, dir.path());
    EXPECT_EQ(FileDialog::lastRequest().filter,
        c.sound ? u"Audio Files (*.wav)"_s : u"Program Files (*)"_s);
    EXPECT_EQ(box->text(),
        c.answer == BrowseCase::ExistingFile ? QFileInfo(existing).absoluteFilePath()
                                             : u"as it was"_s);
    // A missing file is passed over without a message, just like a cancelled choice.
    EXPECT_EQ(messages(), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Answers, BrowseTest,
    ::testing::Values(BrowseCase{"SoundChosen", true, BrowseCase::ExistingFile},
        BrowseCase{"SoundCancelled", true, BrowseCase::Cancel},
        BrowseCase{"SoundMissing", true, BrowseCase::MissingFile},
        BrowseCase{"ProgramChosen", false, BrowseCase::ExistingFile},
        BrowseCase{"ProgramCancelled", false, BrowseCase::Cancel},
        BrowseCase{"ProgramMissing", false, BrowseCase::MissingFile}));

// A program whose path holds a blank goes into the box quoted, so that Test
// (and the alert) start it whole.
TEST_F(SetupTest, BrowseQuotesAProgramPathWithABlankAndTestStartsIt)
{
    frmControl *dialog = openSetup(*window);
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(QDir(dir.path()).mkpath(u"my tools"_s));
    // There are blanks in the folder and in the file name. Without quotes the path would be split
    // at each of them, and the program started would be the piece ending in "/my".
    const QString program = QFileInfo(dir.file(u"my tools/page me.sh"_s)).absoluteFilePath();
    QFile file(program);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    FileDialog::setNextFileName(program);

    control<QPushButton>(dialog, "btnBrowseProgram")->click();
    EXPECT_EQ(control<QLineEdit>(dialog, "tProgram")->text(), u"\""_s + program + u"\""_s);
    control<QPushButton>(dialog, "btnTestProgram")->click();

    // The recording system only notes the start, so the empty file does not have to be a real
    // script. The size is asserted first, as constFirst() needs an element.
    ASSERT_EQ(system.programs.size(), 1);
    // The quotes belong to the command line, not to the path, so they are gone again, and no part
    // of the path has ended up among the arguments.
    EXPECT_EQ(system.programs.constFirst().program, program);
    EXPECT_TRUE(system.programs.constFirst().arguments.isEmpty());
    EXPECT_EQ(messages(), QStringList());
}

// Audio Test and Program Test say what they did, or why they could not and
// what to try: in a message, and on the status line under them.
struct TrialCase
{
    const char *name;
    bool sound;
    QString typed; // "%1" is the program directory
    // Null and empty differ here: {} makes no file at all, which is how the cases with a missing
    // file are set up.
    QByteArray content; // of the file typed, made when not null
    // What the recording system answers when it is asked to play the sound or start the program.
    bool systemAnswer;
    QString said; // on the status line; "%1" is the program directory
    bool boxed; // said in a message box too
};

void PrintTo(const TrialCase &c, std::ostream *os)
{
    *os << c.name;
}

using TrialTest = DialogTestWithParam<TrialCase>;

// Types the text, clicks the matching Test button and compares the status line and the messages
// with the case.
TEST_P(TrialTest, SaysWhatHappened)
{
    const TrialCase &c = GetParam();
    frmControl *dialog = openSetup(*window);
    ASSERT_NE(dialog, nullptr);
    // arg() is called only where there is a %1 to replace, since Qt logs a warning for a text
    // without one.
    const QString typed = c.typed.contains(u"%1"_s) ? c.typed.arg(dir.path()) : c.typed;
    if (!c.content.isNull()) {
        // The typed text may carry arguments, and the file is its first part: "%1/page-me.sh
        // ~url~" makes page-me.sh. A file made this way has no execute permission, which the case
        // ProgramNotExecutable relies on.
        QFile file(QProcess::splitCommand(typed).value(0));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.content);
    }
    // Both answers are set, though a case uses one of the two, so that the code below does not
    // have to choose.
    system.playSoundAnswer = c.systemAnswer;
    system.startProgramAnswer = c.systemAnswer;
    control<QLineEdit>(dialog, c.sound ? "tAudio" : "tProgram")->setText(typed);

    control<QPushButton>(dialog, c.sound ? "btnTestAudio" : "btnTestProgram")->click();

    const QString said = c.said.contains(u"%1"_s) ? c.said.arg(dir.path()) : c.said;
    EXPECT_EQ(control<QLabel>(dialog, "lblTestStatus")->text(), said);
    // With boxed false no message at all may appear, so a success is told on the status line only.
    EXPECT_EQ(messages(), c.boxed ? QStringList{said} : QStringList());
}

INSTANTIATE_TEST_SUITE_P(Tests, TrialTest,
    ::testing::Values(TrialCase{"NoSoundFile", true, QString(), {}, true,
                          u"No sound file is set: choose a WAV file with Browse."_s, true},
        TrialCase{"MissingSoundFile", true, u"%1/missing.wav"_s, {}, false,
            u"The sound file does not exist: %1/missing.wav"_s, true},
        TrialCase{"NotAWave", true, u"%1/notes.wav"_s, "just some text", false,
            u"The sound file is not a WAV file of PCM or floating-point samples: %1/notes.wav"_s,
            true},
        TrialCase{
            "SoundPlays", true, u"%1/alarm.wav"_s, {}, true, u"Playing %1/alarm.wav"_s, false},
        TrialCase{"NoProgram", false, u"   "_s, {}, true,
            u"No program is set: type a command line or choose a program with Browse."_s, true},
        TrialCase{"MissingProgram", false, u"/no/such/page-me ~url~"_s, {}, false,
            u"The program could not be started: /no/such/page-me (no such file: check the path "
            "or choose the program with Browse)"_s,
            true},
        TrialCase{"ProgramNotOnThePath", false, u"no-such-page-me-program ~url~"_s, {}, false,
            u"The program could not be started: no-such-page-me-program (not found on the PATH: "
            "give its full path or choose it with Browse)"_s,
            true},
        TrialCase{"ProgramNotExecutable", false, u"%1/page-me.sh ~url~"_s, "#!/bin/sh\n", false,
            u"The program could not be started: %1/page-me.sh (not executable: make it "
            "executable or choose another program)"_s,
            true},
        TrialCase{"ProgramStarts", false, u"/usr/bin/page-me ~url~"_s, {}, true,
            u"Started /usr/bin/page-me with the sample values of site 27"_s, false}),
    [](const auto &info) { return std::string(info.param.name); });

// While the test mail waits, the status line says for what and how long.
TEST_F(SetupTest, SendTestEmailSaysWhatItWaitsFor)
{
    SmtpServer mail;
    // The server keeps silent, so the conversation stops at its first step and the status line can
    // be read at rest.
    mail.setSilent(true);
    frmControl *dialog = openSetup(*window);
    ASSERT_NE(dialog, nullptr);
    QPushButton *send = typeTestMailSettings(dialog, mail);
    ASSERT_NE(send, nullptr);
    auto *status = control<QLabel>(dialog, "lblTestStatus");

    send->click();

    // The text changes while the event loop runs, so the test waits for the step it is after
    // before it compares the whole sentence.
    ASSERT_TRUE(waitUntil([&] { return status->text().contains(u"greeting"_s); }))
        << status->text().toStdString();
    EXPECT_EQ(status->text(), u"Waiting for the server's greeting (up to 30 seconds) ..."_s);
    // The mail is still under way: the button stays disabled and no result has been shown yet.
    EXPECT_FALSE(send->isEnabled());
    EXPECT_EQ(messages(), QStringList());
}

// The latest alert mails that failed are listed, newest first, also while
// the dialog is open.
TEST_F(SetupTest, ListsTheAlertMailsThatFailed)
{
    // The dialog is opened before any mail has failed, so the entries counted later must have been
    // added to an open list.
    frmControl *dialog = openSetup(*window);
    ASSERT_NE(dialog, nullptr);
    auto *list = dialog->findChild<QListWidget *>(u"lbMailFailures"_s);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->count(), 0);
    const qint16 id = store().addSite();
    changeSite(store(), id, [](Site &site) {
        site.url = u"http://shop.example/"_s;
        site.alertEmail = true;
        site.email = u"ops@example.org"_s;
    });
    // The mail is made from this file in the program directory; ~url~ stands for the site's
    // address.
    store().saveFile(dir.file(u"email.txt"_s), u"~url~ is down"_s);
    changeSettings(store(), [&](Settings &values) { values.emailAlerts = true; });
    // A port that refuses connections makes each mail fail quickly and with a reason that is known
    // beforehand.
    const RefusedPort refused;
    changeSettings(store(), [&](Settings &values) { values.smtpServer = refused.hostAndPort(); });
    int done = 0;

    AlertDispatch *alerts = window->findChild<AlertDispatch *>();
    ASSERT_NE(alerts, nullptr);
    // Sending goes on in the background and the callback counts the alerts that are finished. The
    // waits run the event loop, and they keep the two failures in order.
    alerts->sendAlerts(id, [&done] { ++done; });
    ASSERT_TRUE(waitUntil([&] { return done == 1; }));
    // The test clock stands still unless it is moved. A minute between the alerts gives the two
    // failures different times, without which newest first could not be seen.
    clock.advanceSeconds(60);
    alerts->sendAlerts(id, [&done] { ++done; });
    ASSERT_TRUE(waitUntil([&] { return done == 2; }));

    ASSERT_EQ(list->count(), 2);
    const QString newest = list->item(0)->text();
    EXPECT_TRUE(newest.contains(u"http://shop.example/"_s)) << newest.toStdString();
    EXPECT_TRUE(newest.contains(u"Connection refused"_s)) << newest.toStdString();
    // The clock has not moved since the second alert, so its present time belongs to that one and
    // shows that it is on top.
    EXPECT_TRUE(newest.contains(timestamp::toGeneralText(clock.nowUtc()))) << newest.toStdString();
}

// On Linux closing any descriptor of a file drops every lock the process holds
// on it: a file dialog that read the database files to learn their type would
// leave the store's connection without its locks.
TEST_F(SetupTest, BrowsingTheProgramDirectoryKeepsTheDatabaseLocks)
{
    addSite(u"http://a.example/"_s);
    const QString database = store().databasePath();
    // The -wal file beside the database shows that write-ahead logging is in use; the checks below
    // depend on it.
    ASSERT_TRUE(QFile::exists(database + u"-wal"_s));
    frmControl *dialog = openSetup(*window);
    ASSERT_NE(dialog, nullptr);

    // The real dialog, closed once it has listed every database file with its type.
    FileDialog::setTesting(false);
    bool listedEveryFile = false;
    QElapsedTimer waited;
    waited.start();
    // click() does not return until the modal file dialog closes, so the dialog has to be watched
    // and closed from a timer that runs inside its event loop.
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        // Until the file dialog is up there is no such modal widget and no model, and the timer
        // just tries again.
        auto *fileDialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        auto *model = fileDialog ? fileDialog->findChild<QFileSystemModel *>() : nullptr;
        if (!model)
            return;
        listedEveryFile = true;
        // The database and its -wal and -shm companions must all be listed. The model fills in the
        // details of its files in the background, so a valid index alone is not enough and the
        // type must be there too.
        for (const char *suffix : {"", "-wal", "-shm"}) {
            const QModelIndex file = model->index(database + QLatin1String(suffix));
            listedEveryFile = listedEveryFile && file.isValid() && !model->type(file).isEmpty();
        }
        // The time limit closes the dialog even if the files never show up. Otherwise click()
        // would not return and the test would hang.
        if (listedEveryFile || waited.elapsed() > waitMs)
            fileDialog->reject();
    });
    poll.start();
    control<QPushButton>(dialog, "btnBrowseProgram")->click();
    poll.stop();
    // The testing mode is put back before the assertion, because a failed ASSERT leaves the
    // function and later tests would then open real dialogs.
    FileDialog::setTesting(true);
    ASSERT_TRUE(listedEveryFile);

    // Another program opens and closes the database: the log stays, as the
    // store's connection still holds its locks.
    EXPECT_EQ(probeDatabase(database, u"select count(*) from sites"_s), u"1"_s);
    EXPECT_TRUE(QFile::exists(database + u"-wal"_s));
    // A change made afterwards reaches every other program.
    addSite(u"http://b.example/"_s);
    EXPECT_EQ(probeDatabase(database, u"select count(*) from sites"_s), u"2"_s);
}

TEST_F(SetupTest, TheTestButtonsUseWhatIsTypedSavedOrNot)
{
    frmControl *dialog = openSetup(*window);
    ASSERT_NE(dialog, nullptr);
    // Both texts are typed and never saved, so the recorded calls can only have come from the
    // boxes.
    control<QLineEdit>(dialog, "tAudio")->setText(u"/typed/alarm.wav"_s);
    control<QLineEdit>(dialog, "tProgram")->setText(u"/typed/page-me ~url~"_s);

    control<QPushButton>(dialog, "btnTestAudio")->click();
    control<QPushButton>(dialog, "btnTestProgram")->click();
    EXPECT_EQ(system.sounds, QStringList{u"/typed/alarm.wav"_s});
    ASSERT_EQ(system.programs.size(), 1);
    EXPECT_EQ(system.programs.constFirst().program, u"/typed/page-me"_s);
    // The test replaces ~url~ with the address of a sample site, so the argument is that address
    // and not the placeholder.
    EXPECT_EQ(system.programs.constFirst().arguments, QStringList{productSiteRoot(dir.path())});
    EXPECT_EQ(store().settings().soundFile, QString());
}

// The typed server and sender, saved or not; the window goes on meanwhile.
TEST_F(SetupTest, SendTestEmailTriesTheTypedSettingsWithoutFreezingTheWindow)
{
    SmtpServer mail;
    ASSERT_TRUE(mail.isListening());
    frmControl *dialog = openSetup(*window);
    ASSERT_NE(dialog, nullptr);
    QPushButton *send = typeTestMailSettings(dialog, mail);
    ASSERT_NE(send, nullptr);

    send->click();
    EXPECT_FALSE(send->isEnabled()) << "one test mail at a time";
    // The event loop has not run since the click, so a connection counted here would mean that the
    // click itself had done the sending.
    EXPECT_EQ(mail.connectionCount(), 0) << "the click returned before the conversation";
    EXPECT_EQ(messages(), QStringList());
    // waitUntil keeps the event loop running, which lets the mail go out and the result box
    // appear.
    ASSERT_TRUE(waitUntil([] { return !messages().isEmpty(); }));
    ASSERT_EQ(messages().size(), 1);
    EXPECT_TRUE(messages()[0].contains(u"250 OK"_s)) << messages()[0].toStdString();
    EXPECT_TRUE(send->isEnabled());
    EXPECT_EQ(
        control<QLabel>(dialog, "lblTestStatus")->text(), u"The test e-mail was sent: 250 OK"_s);
    ASSERT_EQ(mail.mails().size(), 1);
    EXPECT_EQ(mail.lastMail().mailFrom, "me@example.com");
    // The test mail goes to the sender typed in the dialog, so one address serves for both ends.
    EXPECT_EQ(mail.lastMail().rcptTo, QList<QByteArray>{"me@example.com"});
    EXPECT_EQ(store().settings().smtpServer, QString()) << "nothing is saved";

    // A server that refuses: the step and its reply.
    mail.setReply("RCPT", "550 5.1.1 no such mailbox\r\n");
    // The message of the first mail would end the next wait at once, so it is cleared before the
    // second click.
    MessageBox::clearShownTexts();
    send->click();
    ASSERT_TRUE(waitUntil([] { return !messages().isEmpty(); }));
    EXPECT_TRUE(messages()[0].contains(u"RCPT TO: 550 5.1.1 no such mailbox"_s))
        << messages()[0].toStdString();
}

// The mail security controls, found by their names.
struct MailSecurityControls
{
    explicit MailSecurityControls(const QWidget *dialog)
        : security(control<QComboBox>(dialog, "cmbSmtpSecurity")),
          userName(control<QLineEdit>(dialog, "tSmtpUserName")),
          password(control<QLineEdit>(dialog, "tSmtpPassWord")),
          trustedCert(control<QLineEdit>(dialog, "tSmtpTrustedCert"))
    {
    }
    // Chooses by the caption the user sees. The stored word is in lower case: STARTTLS is kept as
    // starttls, TLS as tls and None as none.
    void choose(const QString &caption) const { security->setCurrentText(caption); }

    QComboBox *security;
    QLineEdit *userName;
    QLineEdit *password;
    QLineEdit *trustedCert;
};

TEST_F(SetupTest, MailSecurityShowsAndWritesTheMailSettings)
{
    // Each setting gets a value of its own, so that two boxes filled from the wrong settings would
    // show.
    changeSettings(store(), [&](Settings &values) {
        values.smtpSecurity = u"starttls"_s;
        values.smtpUserName = u"me@example.com"_s;
        values.smtpPassWord = u"app-pass"_s;
        values.smtpTrustedCert = u"AB:CD"_s;
    });
    frmControl *dialog = openSetup(*window);
    ASSERT_NE(dialog, nullptr);
    const MailSecurityControls controls(dialog);
    EXPECT_EQ(controls.security->currentText(), u"STARTTLS"_s);
    EXPECT_EQ(controls.userName->text(), u"me@example.com"_s);
    EXPECT_EQ(controls.password->text(), u"app-pass"_s);
    EXPECT_EQ(controls.password->echoMode(), QLineEdit::Password);
    EXPECT_EQ(controls.trustedCert->text(), u"AB:CD"_s);

    controls.choose(u"TLS"_s);
    controls.userName->setText(u"alerts"_s);
    controls.password->setText(u"second pass"_s);
    // An emptied box has to be saved as an empty setting; the old fingerprint must not stay
    // behind.
    controls.trustedCert->clear();
    click(dialog, u"OK"_s);

    const Settings saved = store().settings();
    EXPECT_EQ(saved.smtpSecurity, u"tls"_s);
    EXPECT_EQ(saved.smtpUserName, u"alerts"_s);
    EXPECT_EQ(saved.smtpPassWord, u"second pass"_s);
    EXPECT_EQ(saved.smtpTrustedCert, QString());
    // The column is read past settings(), which gives the password back as it was typed. In the
    // database it starts with a marker instead.
    SqliteStatement raw = store().connection().prepare(u"select smtpPassWord from control"_s);
    ASSERT_TRUE(raw.next());
    EXPECT_TRUE(raw.text(0).startsWith(u"sb1:"_s));

    // A database without the settings shows the plain conversation.
    openSetup(*window);
    // These are still the pointers found at the first opening, as openSetup shows the same dialog
    // again.
    controls.choose(u"None"_s);
    click(dialog, u"OK"_s);
    EXPECT_EQ(store().settings().smtpSecurity, u"none"_s);
}

// The test mail over STARTTLS meets a certificate no authority vouches for:
// the user is shown its fingerprint and, answering Yes, trusts it.
TEST_F(SetupTest, SendTestEmailOffersToTrustAnUntrustedCertificate)
{
    SmtpServer mail;
    mail.setTls(SmtpServer::Tls::StartTls);
    mail.setAuth("me", "app-pass");
    frmControl *dialog = openSetup(*window);
    ASSERT_NE(dialog, nullptr);
    const MailSecurityControls controls(dialog);
    QPushButton *send = typeTestMailSettings(dialog, mail);
    ASSERT_NE(send, nullptr);
    controls.choose(u"STARTTLS"_s);
    controls.userName->setText(u"me"_s);
    controls.password->setText(u"app-pass"_s);
    // The dialog writes the fingerprint as pairs of capital hex digits with colons between them.
    // The plain hex text is turned into bytes and back for that: "ab01" becomes "AB:01".
    const QString fingerprint = QString::fromLatin1(
        QByteArray::fromHex(testCertificate().sha256Hex()).toHex(':').toUpper());

    // No comes first. It leaves the box empty, so the second attempt meets the same certificate
    // and asks again; Yes then fills in the fingerprint.
    for (const bool yes : {false, true}) {
        MessageBox::clearShownTexts();
        // The answer must be in place before the click, since the question appears while the test
        // waits.
        MessageBox::setNextAnswers({yes});
        send->click();
        ASSERT_TRUE(waitUntil([] { return !messages().isEmpty(); }));
        EXPECT_TRUE(messages()[0].contains(u"Trust this certificate"_s))
            << messages()[0].toStdString();
        EXPECT_TRUE(messages()[0].contains(fingerprint)) << messages()[0].toStdString();
        // The text shown to the user must not give away the password typed in the dialog.
        EXPECT_FALSE(messages()[0].contains(u"app-pass"_s));
        EXPECT_EQ(controls.trustedCert->text(), yes ? fingerprint : QString());
    }
    EXPECT_EQ(store().settings().smtpTrustedCert, QString()) << "saved only with OK";

    MessageBox::clearShownTexts();
    // The third attempt uses the fingerprint now in the box, although it has not been saved. The
    // first message is the success, so the question is not asked again.
    send->click();
    ASSERT_TRUE(waitUntil([] { return !messages().isEmpty(); }));
    EXPECT_TRUE(messages()[0].contains(u"The test e-mail was sent"_s))
        << messages()[0].toStdString();
    EXPECT_EQ(mail.lastMail().rcptTo, QList<QByteArray>{"me@example.com"});
}

// One button, the answer to its question, the messages expected in their order, and a function
// that reads the label beside that button.
struct AdministrationCase
{
    const char *name;
    const char *button;
    bool yes;
    QStringList messages;
    std::function<QString(frmControl &)> label;
};

void PrintTo(const AdministrationCase &c, std::ostream *os)
{
    *os << c.name;
}

using AdministrationTest = DialogTestWithParam<AdministrationCase>;

const QString clearQuestion = u"Are You Sure You Want To Delete All Logs?"_s;
const QString compactQuestion
    = u"Compacting the database may take several minutes and disable this application during "
      "that time. Are You Sure You Want To Compact This DataBase?"_s;

// The label ends as Complete after No as well, so it does not tell whether anything was done. The
// log count and the backup file show that.
TEST_P(AdministrationTest, AsksThenRunsOnlyOnYesAndEndsComplete)
{
    const AdministrationCase &c = GetParam();
    const qint16 id = addSite(u"http://shop.example/"_s);
    // A single log row is enough to tell the outcomes apart: 0 is left after clearing, 1 after
    // anything else, compacting included.
    store().writeLog(id, u"http://shop.example/"_s, true, 0, QString(), u"page"_s);
    frmControl *dialog = openSetup(*window);
    ASSERT_NE(dialog, nullptr);
    MessageBox::setNextAnswers({c.yes});

    click(dialog, QString::fromLatin1(c.button));
    EXPECT_EQ(messages(), c.messages);
    EXPECT_EQ(c.label(*dialog), u"Complete"_s);
    const bool cleared = c.yes && QLatin1String(c.button) == QLatin1String("Clear Logs");
    EXPECT_EQ(logCount(store()), cleared ? 0 : 1);
    // Compacting leaves backup.db in the program directory, so the file is there only after Yes to
    // that question.
    const bool compacted = c.yes && QLatin1String(c.button) == QLatin1String("Compact Database");
    EXPECT_EQ(QFile::exists(dir.file(u"backup.db"_s)), compacted);
}

// Each function is run with both answers. No expects the question alone; Yes expects the question
// followed by the result.
INSTANTIATE_TEST_SUITE_P(Functions, AdministrationTest,
    ::testing::Values(
        AdministrationCase{"ClearLogsYes", "Clear Logs", true, {clearQuestion, u"Logs Cleared"_s},
            [](frmControl &d) { return control<QLabel>(&d, "lblLogs")->text(); }},
        AdministrationCase{"ClearLogsNo", "Clear Logs", false, {clearQuestion},
            [](frmControl &d) { return control<QLabel>(&d, "lblLogs")->text(); }},
        AdministrationCase{"CompactYes", "Compact Database", true,
            {compactQuestion, u"Compact Successful"_s},
            [](frmControl &d) { return control<QLabel>(&d, "lblCompact")->text(); }},
        AdministrationCase{"CompactNo", "Compact Database", false, {compactQuestion},
            [](frmControl &d) { return control<QLabel>(&d, "lblCompact")->text(); }}));

TEST_F(SetupTest, AFailedCompactionSaysSoAndTheDialogStaysUsable)
{
    // A directory where the backup file should go makes the backup fail.
    ASSERT_TRUE(QDir(dir.path()).mkdir(u"backup.db"_s));
    frmControl *dialog = openSetup(*window);
    ASSERT_NE(dialog, nullptr);
    MessageBox::setNextAnswers({true});

    click(dialog, u"Compact Database"_s);
    ASSERT_FALSE(messages().isEmpty());
    // Only the last message is compared, as the question comes before it.
    EXPECT_EQ(messages().constLast(), u"Compact Failed - Data May Be Corrupt"_s);
    EXPECT_EQ(control<QLabel>(dialog, "lblCompact")->text(), u"Complete"_s);
    // 30 is the timeout of a database in which none was set, and reading it shows that the
    // connection works after the failure.
    EXPECT_EQ(store().settings().timeout, 30) << "the store still answers";
}

TEST_F(SetupTest, CreateViewReportWritesTheReportThenOpensIt)
{
    frmControl *dialog = openSetup(*window);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(control<QLabel>(dialog, "lblReport")->text(), u"report ..."_s);
    QString labelWhenOpened;
    // The hook runs at the moment the system is asked to open the report. It keeps the label's
    // text as it was then, so the order of finishing and opening can be checked.
    system.onCall = [&](RecordingSystem::Call) {
        labelWhenOpened = control<QLabel>(dialog, "lblReport")->text();
    };

    click(dialog, u"Create / View Report"_s);
    const QString report = dir.file(u"reports/report.html"_s);
    EXPECT_TRUE(QFile::exists(report));
    // The report goes to the browser as a file URL, and just once.
    EXPECT_EQ(system.urls, QList<QUrl>{QUrl::fromLocalFile(report)});
    EXPECT_EQ(labelWhenOpened, u"Complete"_s);
    EXPECT_EQ(messages(), QStringList()) << "no confirmation";
}

// The report's table of each address's uptime is a choice of Setup's, off
// until it is ticked; OK saves it and the report follows it.
TEST_F(SetupTest, TheReportsUptimeTableIsOffUntilTicked)
{
    changeSettings(store(), [&](Settings &values) { values.logChecks = true; });
    // The logged check gives the report an address with an uptime to show; without one a missing
    // table would prove nothing.
    store().writeLog(addSite(u"http://shop.example/"_s), u"http://shop.example/"_s, true, 0,
        QString(), QString());
    frmControl *dialog = openSetup(*window);
    ASSERT_NE(dialog, nullptr);
    auto *uptime = named<QCheckBox>(dialog, "cReportUptime");
    ASSERT_NE(uptime, nullptr);
    EXPECT_FALSE(uptime->isChecked());
    const QString report = dir.file(u"reports/report.html"_s);
    // Each call has the report written anew before it is read, so the answer follows the present
    // setting. A report that cannot be opened counts as one without the table.
    const auto reportHasUptime = [&] {
        click(dialog, u"Create / View Report"_s);
        QFile file(report);
        return file.open(QIODevice::ReadOnly) && file.readAll().contains("<td>uptime</td>");
    };
    EXPECT_FALSE(reportHasUptime());

    uptime->setChecked(true);
    click(dialog, u"OK"_s);
    EXPECT_TRUE(store().settings().reportUptime);
    // OK has hidden the dialog, so it is opened again, which also shows that the box is loaded
    // from the saved setting.
    dialog = openSetup(*window);
    EXPECT_TRUE(named<QCheckBox>(dialog, "cReportUptime")->isChecked());
    EXPECT_TRUE(reportHasUptime());

    // Switching off is saved too; a choice that could only be turned on would pass the checks so
    // far.
    named<QCheckBox>(dialog, "cReportUptime")->setChecked(false);
    click(dialog, u"OK"_s);
    EXPECT_FALSE(store().settings().reportUptime);
}

// The metrics frame: what an address exposes is said as it is typed, an
// address that is none is refused on OK, and a saved one is served at once.
TEST_F(SetupTest, TheMetricsAddressSaysWhatItExposesAndIsServedOnceSaved)
{
    frmControl *dialog = openSetup(*window);
    auto *listen = named<QLineEdit>(dialog, "tMetricsListen");
    // Reads the label anew at each call, as its text changes with every address typed.
    const auto exposure = [dialog] { return named<QLabel>(dialog, "lblMetricsExposure")->text(); };
    EXPECT_TRUE(exposure().startsWith(u"Not served."_s)) << exposure().toStdString();
    listen->setText(u"0.0.0.0:9469"_s);
    EXPECT_TRUE(exposure().startsWith(u"Every machine that reaches this one"_s))
        << exposure().toStdString();
    listen->setText(u"[::]:9469"_s);
    EXPECT_TRUE(exposure().startsWith(u"Every machine that reaches this one"_s));
    listen->setText(u"[::1]:9469"_s);
    EXPECT_EQ(exposure(), u"Only programs on this machine can read the metrics."_s);

    // The same complaint is made twice: on the label while typing, and in a message when OK is
    // clicked. The setting stays empty.
    listen->setText(u":9469"_s);
    EXPECT_TRUE(exposure().contains(u"needs a host"_s)) << exposure().toStdString();
    click(dialog, u"OK"_s);
    EXPECT_TRUE(dialog->isVisible()) << "refused";
    ASSERT_EQ(messages().size(), 1);
    EXPECT_TRUE(messages().constFirst().contains(u"needs a host"_s));
    EXPECT_EQ(store().settings().metricsListen, QString());

    // Port 0 lets the system pick a free port, so the test cannot collide with a service that is
    // already running.
    listen->setText(u"127.0.0.1:0"_s);
    // The blanks around the path are typed on purpose; the saved setting must be without them.
    named<QLineEdit>(dialog, "tMetricsFile")->setText(u" /tmp/none/sentrel.prom "_s);
    click(dialog, u"OK"_s);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(store().settings().metricsListen, u"127.0.0.1:0"_s);
    EXPECT_EQ(store().settings().metricsFile, u"/tmp/none/sentrel.prom"_s);
    const auto *service = window->findChild<metrics::MetricsService *>();
    ASSERT_NE(service, nullptr);
    // The port is not known beforehand, so only the start of the address is compared. A URL here
    // means that saving alone has started the service.
    EXPECT_TRUE(service->url().startsWith(u"http://127.0.0.1:"_s)) << service->url().toStdString();
    // The box shows the address as it was typed, with port 0, and not the port that was picked.
    EXPECT_EQ(named<QLineEdit>(openSetup(*window), "tMetricsListen")->text(), u"127.0.0.1:0"_s);
}

// What is stored, what the dialog shows for it, what the user does, and what is stored afterwards.
// An empty optional means no warning.
struct CertWarningCase
{
    const char *name;
    std::optional<int> stored;
    bool shownOn;
    int shownDays;
    std::optional<int> typedDays; // none: the user unticks the box
    std::optional<int> saved;
};

void PrintTo(const CertWarningCase &c, std::ostream *os)
{
    *os << c.name;
}

class CertWarningSetupTest : public SetupTest, public ::testing::WithParamInterface<CertWarningCase>
{
};

// The spin box must be enabled just when the box is ticked, and its number is shown even while the
// warning is off.
TEST_P(CertWarningSetupTest, OpensWithTheStoredDaysAndOkSavesTheTypedOnes)
{
    const CertWarningCase &c = GetParam();
    Settings settings = store().settings();
    settings.certWarnDays = c.stored;
    store().saveSettings(settings);
    frmControl *dialog = openSetup(*window);
    ASSERT_NE(dialog, nullptr);
    auto *enabled = named<QCheckBox>(dialog, "chkCertWarn");
    auto *days = named<QSpinBox>(dialog, "spnCertWarnDays");
    ASSERT_TRUE(enabled && days);
    EXPECT_EQ(enabled->isChecked(), c.shownOn);
    EXPECT_EQ(days->value(), c.shownDays);
    EXPECT_EQ(days->isEnabled(), c.shownOn);

    // A case without typed days unticks the box. Otherwise the box is ticked first and the number
    // set after it, as a user would have to do while the spin box is disabled.
    enabled->setChecked(c.typedDays.has_value());
    if (c.typedDays)
        days->setValue(*c.typedDays);
    click(dialog, u"OK"_s);

    EXPECT_EQ(store().settings().certWarnDays, c.saved);
}

// The canary addresses: none at first; shown as stored, saved one a line
// without the blank lines and the blanks around them.
TEST_F(SetupTest, TheCanaryAddressesAreShownAndSaved)
{
    frmControl *dialog = openSetup(*window);
    ASSERT_NE(dialog, nullptr);
    auto *box = named<QPlainTextEdit>(dialog, "tCanaryUrls");
    ASSERT_TRUE(box);
    EXPECT_EQ(box->toPlainText(), QString());
    EXPECT_EQ(named<QGroupBox>(dialog, "grpCanaries")->title(),
        u"Check these addresses before calling a site down"_s);
    // The text has blanks around the first address, an empty line, a tab before the second address
    // and a line break at the end. What is saved is the two addresses with one line break between
    // them.
    box->setPlainText(u"  https://one.example/ \n\n\thttp://two.example/\n"_s);
    click(dialog, u"OK"_s);
    EXPECT_EQ(store().settings().canaryUrls, u"https://one.example/\nhttp://two.example/"_s);

    // Shown again, the box holds the tidied text and not the one that was typed.
    dialog = openSetup(*window);
    EXPECT_EQ(named<QPlainTextEdit>(dialog, "tCanaryUrls")->toPlainText(),
        u"https://one.example/\nhttp://two.example/"_s);
}

// A canary line that is no http or https address could never answer: OK
// refuses it, says which line and why, keeps the dialog open and saves nothing.
TEST_F(SetupTest, ACanaryLineThatIsNoHttpAddressIsRefused)
{
    frmControl *dialog = openSetup(*window);
    ASSERT_NE(dialog, nullptr);
    auto *box = named<QPlainTextEdit>(dialog, "tCanaryUrls");
    for (const auto &[typed, said] : {
             std::pair{u"https://one.example/\n\nhtps://two.example/"_s,
                 u"The canary addresses cannot be used: line 3: \"htps://two.example/\" is not"
                 " http or https"_s},
             std::pair{u"ftp://files.example/"_s,
                 u"The canary addresses cannot be used: line 1: \"ftp://files.example/\" is not"
                 " http or https"_s},
             std::pair{u"http://one.example/\nhttp:// no host"_s,
                 u"The canary addresses cannot be used: line 2: \"http:// no host\" is not a"
                 " valid URL"_s},
         }) {
        // Each round compares the whole list of messages, so those of the round before must be
        // gone.
        MessageBox::clearShownTexts();
        box->setPlainText(typed);
        click(dialog, u"OK"_s);
        EXPECT_EQ(messages(), QStringList{said}) << typed.toStdString();
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(store().settings().canaryUrls, QString()) << "nothing saved";
    }

    // The scheme may be in capitals, and a port and a path are allowed. The text is saved as
    // typed, without changing its case.
    box->setPlainText(u"HTTPS://one.example/\nhttp://127.0.0.1:8080/x"_s);
    click(dialog, u"OK"_s);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(store().settings().canaryUrls, u"HTTPS://one.example/\nhttp://127.0.0.1:8080/x"_s);
}

// With nothing stored the box is off and offers 14, which is saved once it is ticked. A stored 0
// opens just like nothing stored and is saved as nothing. Switching off 21 removes the number
// instead of keeping it.
INSTANTIATE_TEST_SUITE_P(Days, CertWarningSetupTest,
    ::testing::Values(CertWarningCase{"OffAtFirstThenSwitchedOn", std::nullopt, false, 14, 14, 14},
        CertWarningCase{"StoredDaysChanged", 9, true, 9, 30, 30},
        CertWarningCase{"ZeroIsOff", 0, false, 14, std::nullopt, std::nullopt},
        CertWarningCase{"SwitchedOff", 21, true, 21, std::nullopt, std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace sentrel::test

namespace sentrel::test {
namespace {

// The proxy of Setup: saved (its password protected) and shown again; an
// address that cannot be used is refused on OK; Test fetches an address
// through a real proxy and says how it went.
TEST_F(SetupTest, TheProxyIsSavedTestedAndRefusedWhenItCannotBeUsed)
{
    ForwardProxy proxy;
    ASSERT_TRUE(proxy.isListening());
    HttpServer server;
    frmControl *dialog = openSetup(*window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    EXPECT_EQ(control<QLineEdit>(dialog, "tProxy")->text(), QString()) << "none at first";

    // The address is well formed, but its scheme is none of the three that can be used, so OK has
    // to refuse it.
    control<QLineEdit>(dialog, "tProxy")->setText(u"ftp://proxy.example:21"_s);
    click(dialog, u"OK"_s);
    EXPECT_EQ(messages(), QStringList{u"The proxy cannot be used: a proxy address starts with"
                                      " http://, https:// or socks5h://"_s});
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(store().settings().proxy, QString());

    control<QLineEdit>(dialog, "tProxy")->setText(proxy.address());
    control<QLineEdit>(dialog, "tProxyUserName")->setText(u"me"_s);
    control<QLineEdit>(dialog, "tProxyPassWord")->setText(u"proxy-secret"_s);
    control<QLineEdit>(dialog, "tNoProxy")->setText(u"intranet.example"_s);
    // The test server is addressed as localhost instead of by number. The text is copied first,
    // because replace() changes the string it is called on.
    const QString page = QString(server.url(u"/page"_s)).replace(u"127.0.0.1"_s, u"localhost"_s);
    control<QLineEdit>(dialog, "tProxyTestUrl")->setText(page);
    control<QPushButton>(dialog, "btnProxyTest")->click();
    auto *status = control<QLabel>(dialog, "lblTestStatus");
    // The fetch runs in the background. Its full sentence is read from the tool tip of the status
    // line, where the address, the HTTP status and the proxy can be compared.
    ASSERT_TRUE(waitUntil([&] { return status->toolTip().contains(u"answered"_s); }))
        << status->toolTip().toStdString();
    // The time taken varies, so only the parts of the sentence before and after it are compared.
    EXPECT_TRUE(status->toolTip().startsWith(page + u" answered with HTTP status 200 in "_s));
    EXPECT_TRUE(status->toolTip().endsWith(u", through "_s + proxy.address() + u"."_s));
    // A proxy adds its name to the Via header of what it passes on. Finding it at the server shows
    // that the request really went through the proxy and not straight to the page.
    EXPECT_TRUE(server.lastRequest().header("Via").contains("tinyproxy"));
    EXPECT_EQ(store().settings().proxy, QString()) << "Test saves nothing";

    click(dialog, u"OK"_s);
    EXPECT_FALSE(dialog->isVisible());
    const Settings saved = store().settings();
    EXPECT_EQ(saved.proxy, proxy.address());
    EXPECT_EQ(saved.proxyUserName, u"me"_s);
    EXPECT_EQ(saved.proxyPassWord, u"proxy-secret"_s);
    EXPECT_EQ(saved.noProxy, u"intranet.example"_s);
    // The row is read directly, since settings() returns the password in its typed form and would
    // not show how it is kept.
    SqliteStatement row
        = store().connection().prepare(u"select proxyPassWord from control where id = 1"_s);
    ASSERT_TRUE(row.next());
    EXPECT_FALSE(row.text(0).contains(u"proxy-secret"_s));

    dialog = openSetup(*window);
    EXPECT_EQ(control<QLineEdit>(dialog, "tProxy")->text(), proxy.address());
    // The stored password is loaded into a box that hides its characters, also when the dialog is
    // opened again.
    EXPECT_EQ(control<QLineEdit>(dialog, "tProxyPassWord")->echoMode(), QLineEdit::Password);
}

} // namespace
} // namespace sentrel::test
