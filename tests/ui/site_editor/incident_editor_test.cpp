// The site editor's part in alerts for incidents: the site it depends on and
// the loop it refuses, alerting on a new error, and the Maintenance frame
// with its window dialog; Setup's control for grouped alerts and its list of
// every site's windows.
#include "ui/dialog_fixture.h"
#include "ui/widgets/maintenance_window_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimeEdit>

using namespace Qt::Literals::StringLiterals;

namespace sentrel::test {
namespace {

using IncidentEditorTest = DialogTest;

// The dependency is chosen among the other sites and saved; a choice that
// leads back to the site is refused with the loop named, and nothing saved.
TEST_F(IncidentEditorTest, ADependencyIsSavedAndALoopRefused)
{
    const qint16 gateway = addSite(u"http://gateway.example/"_s);
    const qint16 shop = addSite(u"http://shop.example/"_s);
    site *editor = openEditor(shop);
    ASSERT_NE(editor, nullptr);
    auto *dependsOn = control<QComboBox>(editor, "dependsOn");
    EXPECT_EQ(dependsOn->count(), 2) << "no other site, and the gateway";
    EXPECT_EQ(dependsOn->findData(shop), -1) << "not itself";
    dependsOn->setCurrentIndex(dependsOn->findData(gateway));
    control<QCheckBox>(editor, "alertNewError")->setChecked(true);
    click(editor, u"OK"_s);
    EXPECT_EQ(stored(shop).dependsOn, std::optional<qint16>(gateway));
    EXPECT_TRUE(stored(shop).alertNewError);
    ASSERT_TRUE(editorGone());

    editor = openEditor(gateway);
    ASSERT_NE(editor, nullptr);
    dependsOn = control<QComboBox>(editor, "dependsOn");
    dependsOn->setCurrentIndex(dependsOn->findData(shop));
    click(editor, u"OK"_s);
    EXPECT_EQ(messages(),
        QStringList{u"This site cannot depend on http://shop.example/: that makes a loop"
                    " (http://shop.example/ depends on this site)."_s});
    EXPECT_FALSE(stored(gateway).dependsOn) << "nothing saved";
    EXPECT_FALSE(editorGone()) << "the editor stays open";
    dependsOn->setCurrentIndex(0);
    click(editor, u"OK"_s);
    EXPECT_TRUE(editorGone());
}

// The frame lists the site's windows (those for every site too, which Setup
// changes); Add opens the window dialog, whose OK stores the window; a window
// that cannot be is refused and says why; Remove asks first.
TEST_F(IncidentEditorTest, TheMaintenanceFrameAddsChangesAndRemovesWindows)
{
    const qint16 id = addSite(u"http://shop.example/"_s);
    MaintenanceWindow everySite;
    everySite.kind = MaintenanceWindow::Kind::Once;
    everySite.fromUtc = clock.nowUtc();
    everySite.toUtc = clock.nowUtc().addSecs(600);
    store().addMaintenanceWindow(everySite);
    site *editor = openEditor(id);
    ASSERT_NE(editor, nullptr);
    auto *list = control<QTableWidget>(editor, "lstMaintenance");
    ASSERT_EQ(list->rowCount(), 1);
    EXPECT_TRUE(list->item(0, 1)->text().endsWith(u"(every site)"_s));
    list->selectRow(0);
    EXPECT_FALSE(control<QPushButton>(editor, "btnEditMaintenance")->isEnabled());

    control<QPushButton>(editor, "btnAddMaintenance")->click();
    auto *dialog = newestWindow<MaintenanceWindowDialog>(control<QWidget>(editor, "fraMaintenance"));
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog, waitMs));
    EXPECT_FALSE(control<QComboBox>(dialog, "cboSite")->isEnabled()) << "the editor's site";
    for (QCheckBox *day : dialog->findChildren<QCheckBox *>())
        if (day->objectName().startsWith(u"chkDay"_s))
            day->setChecked(false);
    control<QPushButton>(dialog, "btnOk")->click();
    EXPECT_EQ(messages(), QStringList{u"A weekly window needs at least one day."_s});
    control<QCheckBox>(dialog, "chkDaySun")->setChecked(true);
    control<QTimeEdit>(dialog, "tStart")->setTime(QTime(2, 30));
    control<QSpinBox>(dialog, "spnMinutes")->setValue(90);
    control<QLineEdit>(dialog, "tNote")->setText(u"deploys"_s);
    control<QPushButton>(dialog, "btnOk")->click();
    processPendingEvents();

    const QList<MaintenanceWindow> windows = store().maintenanceWindowsOf(id);
    ASSERT_EQ(windows.size(), 2);
    const MaintenanceWindow &added = windows.at(1);
    EXPECT_EQ(added.idSite, std::optional<qint16>(id));
    EXPECT_EQ(added.days, 1u << 7);
    EXPECT_EQ(added.startLocal, QTime(2, 30));
    EXPECT_EQ(added.minutes, 90);
    EXPECT_EQ(added.note, u"deploys"_s);
    ASSERT_EQ(list->rowCount(), 2);
    EXPECT_EQ(list->item(1, 1)->text(), u"Sun at 02:30 for 1 hour 30 minutes"_s);

    list->selectRow(1);
    MessageBox::setNextAnswers({true});
    control<QPushButton>(editor, "btnRemoveMaintenance")->click();
    EXPECT_EQ(store().maintenanceWindowsOf(id).size(), 1);
    EXPECT_EQ(list->rowCount(), 1);
}

// A new site's windows go with it when it is left unsaved.
TEST_F(IncidentEditorTest, AnUnsavedNewSiteTakesItsWindowsWithIt)
{
    window->newSite();
    site *editor = siteEditor();
    ASSERT_NE(editor, nullptr);
    const qint16 id = editor->idSite();
    MaintenanceWindow weekly;
    weekly.idSite = id;
    weekly.days = MaintenanceWindow::everyDay;
    weekly.startLocal = QTime(1, 0);
    weekly.minutes = 30;
    store().addMaintenanceWindow(weekly);
    click(editor, u"Cancel"_s);
    ASSERT_TRUE(editorGone());
    EXPECT_TRUE(store().maintenanceWindows().isEmpty());
}

// Setup holds the grouping of alerts and the windows of every site.
TEST_F(IncidentEditorTest, SetupGroupsAlertsAndListsEverySitesWindows)
{
    const qint16 id = addSite(u"http://shop.example/"_s);
    MaintenanceWindow once;
    once.idSite = id;
    once.kind = MaintenanceWindow::Kind::Once;
    once.fromUtc = clock.nowUtc();
    once.toUtc = clock.nowUtc().addSecs(3600);
    once.note = u"move"_s;
    store().addMaintenanceWindow(once);
    window->openSetup();
    frmControl *setup = setupDialog();
    ASSERT_NE(setup, nullptr);
    auto *seconds = control<QSpinBox>(setup, "spnAlertGroupSeconds");
    EXPECT_EQ(seconds->value(), 0);
    EXPECT_EQ(seconds->text(), u"each at once"_s);
    auto *list = control<QTableWidget>(setup, "lstMaintenance");
    ASSERT_EQ(list->rowCount(), 1);
    EXPECT_EQ(list->item(0, 0)->text(), u"http://shop.example/"_s);
    EXPECT_EQ(list->item(0, 2)->text(), u"move"_s);

    list->selectRow(0);
    control<QPushButton>(setup, "btnEditMaintenance")->click();
    auto *dialog = newestWindow<MaintenanceWindowDialog>(control<QWidget>(setup, "fraMaintenance"));
    ASSERT_NE(dialog, nullptr);
    auto *site = control<QComboBox>(dialog, "cboSite");
    EXPECT_TRUE(site->isEnabled());
    EXPECT_EQ(site->currentData().toInt(), id);
    EXPECT_TRUE(control<QRadioButton>(dialog, "optOnce")->isChecked());
    site->setCurrentIndex(0); // every site
    control<QCheckBox>(dialog, "chkUntilResumed")->setChecked(true);
    control<QPushButton>(dialog, "btnOk")->click();
    processPendingEvents();
    const MaintenanceWindow changed = store().maintenanceWindows().constFirst();
    EXPECT_FALSE(changed.idSite);
    EXPECT_EQ(changed.fromUtc, once.fromUtc);
    EXPECT_EQ(changed.toUtc, mute::forever());
    EXPECT_EQ(list->item(0, 0)->text(), u"Every site"_s);
    EXPECT_TRUE(list->item(0, 1)->text().endsWith(u" with no end"_s))
        << "a planned window, which no resume ends";

    seconds->setValue(60);
    click(setup, u"OK"_s);
    EXPECT_EQ(store().settings().groupSeconds(), 60);
}

// Setup's control reaches as far as the store groups alerts (a day): a stored
// time is shown and kept as it is when OK is pressed, and one beyond a day
// stays untouched unless the control is changed.
TEST_F(IncidentEditorTest, SetupKeepsAGroupTimeUpToADay)
{
    const struct
    {
        const char *name;
        std::optional<int> stored;
        int shown;
        std::optional<int> typed;
        std::optional<int> saved;
    } table[] = {{"two hours", 7200, 7200, std::nullopt, 7200},
        {"a day", 86400, 86400, std::nullopt, 86400},
        {"beyond a day", 100000, 86400, std::nullopt, 100000},
        {"typed to a day", 60, 60, 86400, 86400},
        {"never set", std::nullopt, 0, std::nullopt, std::nullopt}};
    for (const auto &c : table) {
        SCOPED_TRACE(c.name);
        Settings settings = store().settings();
        settings.alertGroupSeconds = c.stored;
        store().saveSettings(settings);
        window->openSetup();
        frmControl *setup = setupDialog();
        ASSERT_NE(setup, nullptr);
        auto *seconds = control<QSpinBox>(setup, "spnAlertGroupSeconds");
        EXPECT_EQ(seconds->value(), c.shown);
        if (c.typed)
            seconds->setValue(*c.typed);
        EXPECT_EQ(seconds->value(), c.typed.value_or(c.shown));
        click(setup, u"OK"_s);
        EXPECT_EQ(store().settings().alertGroupSeconds, c.saved);
    }
}

} // namespace
} // namespace sentrel::test
