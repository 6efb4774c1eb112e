// The site editor: loading a site, reading the controls back and saving, the
// alert address check, the POST variable grid and the buttons of the editor.
#include "ui/dialog_fixture.h"

#include "ui/site_editor/content_dialog.h"
#include "ui/site_editor/counters_dialog.h"
#include "ui/site_editor/post_var_dialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QSpinBox>

using namespace Qt::Literals::StringLiterals;

namespace sentrel::test {
namespace {

// Site array columns.

QString selectedInterval(const site &editor)
{
    // Asks for the selected items and not the current row, because a list can have a current row
    // with nothing selected. constFirst() must not be called on an empty list, so that case
    // returns a marker that cannot be taken for a number of minutes or any other numeric entry.
    const QList<QListWidgetItem *> selected
        = control<QListWidget>(&editor, "lbInterval")->selectedItems();
    return selected.isEmpty() ? u"<none>"_s : selected.constFirst()->text();
}

TEST_F(DialogTest, OpensWithTheStoredSite)
{
    const qint16 id = addSite(u"http://shop.example/"_s);
    // Written straight to the store before the editor opens, so whatever the controls show below
    // must have been read from there.
    changeSite(store(), id, [](Site &site) {
        site.url = u"http://shop.example/cart"_s;
        site.method = u"post"_s;
        site.active = false;
        site.interval = 45;
        site.alertEmail = true;
        site.email = u"ops@example.org"_s;
        site.userName = u"ann"_s;
        site.password = u"pa55"_s;
    });
    store().addPostVars(id, u"a"_s, u"1"_s);
    store().addPostVars(id, u"b"_s, u"2"_s);

    site *editor = openEditor(id);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(control<QGroupBox>(editor, "fraSite")->title(), u"Site ID: %1"_s.arg(id));
    EXPECT_EQ(control<QLineEdit>(editor, "tUrl")->text(), u"http://shop.example/cart"_s);
    EXPECT_TRUE(control<QRadioButton>(editor, "tPost")->isChecked());
    EXPECT_FALSE(control<QCheckBox>(editor, "tActive")->isChecked());
    EXPECT_EQ(control<QListWidget>(editor, "lbInterval")->count(), 9);
    // Only an interval that is among the nine entries can be selected; 45 is one.
    // IntervalOutsideTheEntriesOpensUnselectedAndASaveKeepsIt covers a value that is not.
    EXPECT_EQ(selectedInterval(*editor), u"45"_s);
    EXPECT_EQ(control<QLineEdit>(editor, "tUsername")->text(), u"ann"_s);
    EXPECT_EQ(control<QLineEdit>(editor, "tPassword")->text(), u"pa55"_s);
    EXPECT_TRUE(control<QCheckBox>(editor, "cEmail")->isChecked());
    EXPECT_EQ(control<QLineEdit>(editor, "tEmail")->text(), u"ops@example.org"_s);
    // The grid lists the variables in the order they were added, which a later save relies on to
    // write them back in the same order.
    EXPECT_EQ(gridPostVars(*editor), (QList<PostVar>{{u"a"_s, u"1"_s}, {u"b"_s, u"2"_s}}));
    EXPECT_EQ(control<QTableWidget>(editor, "grid1")->horizontalHeaderItem(0)->text(), u"Name"_s);
    EXPECT_EQ(control<QTableWidget>(editor, "grid1")->horizontalHeaderItem(1)->text(), u"Value"_s);
}

// A method as it stands in the store, the option it must open with, and the text a save must leave
// when nobody touches the form.
struct MethodCase
{
    const char *name;
    QString stored;
    // False stands for Post: the test expects exactly one of the two options to be checked.
    bool opensWithGet;
    QString saved;
};

void PrintTo(const MethodCase &c, std::ostream *os)
{
    *os << c.name;
}

using MethodTest = DialogTestWithParam<MethodCase>;

TEST_P(MethodTest, OpensWithItsOptionAndSavesLowerCase)
{
    const MethodCase &c = GetParam();
    const qint16 id = addSite(u"http://shop.example/"_s, c.stored);
    site *editor = openEditor(id);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(control<QRadioButton>(editor, "tGet")->isChecked(), c.opensWithGet);
    EXPECT_EQ(control<QRadioButton>(editor, "tPost")->isChecked(), !c.opensWithGet);

    // Nothing was changed, so the new spelling comes from the save alone: "Post" goes in and
    // "post" comes out.
    click(editor, u"Apply"_s);
    EXPECT_EQ(stored(id).method, c.saved);
}

// TRACE and an empty method have no option of their own. Both open with Get, and a save then
// replaces them with "get". No name function is passed, so these tests are numbered and the case's
// name appears through PrintTo.
INSTANTIATE_TEST_SUITE_P(Methods, MethodTest,
    ::testing::Values(MethodCase{"GET", u"GET"_s, true, u"get"_s},
        MethodCase{"Get", u"Get"_s, true, u"get"_s}, MethodCase{"get", u"get"_s, true, u"get"_s},
        MethodCase{"Other", u"TRACE"_s, true, u"get"_s},
        MethodCase{"Empty", QString(), true, u"get"_s},
        MethodCase{"POST", u"POST"_s, false, u"post"_s},
        MethodCase{"Post", u"Post"_s, false, u"post"_s}));

// The methods beyond Get and Post open with Other and their name, and save in
// lower case; choosing one in the list selects Other.
TEST_F(DialogTest, TheOtherMethodsOpenAndSaveAsTheyAre)
{
    const qint16 id = addSite(u"http://shop.example/"_s, u"PUT"_s);
    site *editor = openEditor(id);
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(control<QRadioButton>(editor, "tOther")->isChecked());
    auto *methods = control<QComboBox>(editor, "cboMethod");
    // The entry's data is the lower case form that gets stored, while its text, compared below, is
    // in capitals.
    EXPECT_EQ(methods->currentData().toString(), u"put"_s);
    QStringList offered;
    for (int i = 0; i < methods->count(); ++i)
        offered << methods->itemText(i);
    // Get and Post are absent because they have their own radio buttons. The order matters here,
    // since the step below picks DELETE by its index, 3.
    EXPECT_EQ(offered, (QStringList{u"HEAD"_s, u"PUT"_s, u"PATCH"_s, u"DELETE"_s, u"OPTIONS"_s}));
    click(editor, u"Apply"_s);
    EXPECT_EQ(stored(id).method, u"put"_s);

    // Moves away from Other first; otherwise the check that choosing from the list selects Other
    // would pass without anything happening.
    control<QRadioButton>(editor, "tGet")->setChecked(true);
    methods->setCurrentIndex(3);
    // setCurrentIndex() does not emit activated(), which QComboBox keeps for a choice made by the
    // user, so the test emits it by hand.
    Q_EMIT methods->activated(3);
    EXPECT_TRUE(control<QRadioButton>(editor, "tOther")->isChecked());
    click(editor, u"Apply"_s);
    EXPECT_EQ(stored(id).method, u"delete"_s);
}

TEST_F(DialogTest, IntervalOutsideTheEntriesOpensUnselectedAndASaveKeepsIt)
{
    const qint16 id = addSite(u"http://shop.example/"_s);
    // No entry of the list stands for 7, so the editor has nothing to select.
    changeSite(store(), id, [](Site &site) { site.interval = 7; });
    site *editor = openEditor(id);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(selectedInterval(*editor), u"<none>"_s);

    click(editor, u"Apply"_s);
    // With nothing selected the save has no interval to read from the list. It must leave the
    // stored 7 alone and not write a zero or the first entry.
    EXPECT_EQ(stored(id).interval, 7);

    // Once a row is selected the list decides again: row 4, counted from 0, is the entry 30.
    control<QListWidget>(editor, "lbInterval")->setCurrentRow(4);
    click(editor, u"Apply"_s);
    EXPECT_EQ(stored(id).interval, 30);
}

TEST_F(DialogTest, ActiveBoxIsSaved)
{
    const qint16 id = addSite(u"http://shop.example/"_s);
    site *editor = openEditor(id);
    ASSERT_NE(editor, nullptr);
    control<QCheckBox>(editor, "tActive")->setChecked(false);
    click(editor, u"Apply"_s);
    EXPECT_FALSE(stored(id).active);
}

// The Alerts frame shows the site's policy and a save writes what it shows.
TEST_F(DialogTest, TheAlertPolicyIsShownAndSaved)
{
    const qint16 id = addSite(u"http://shop.example/"_s);
    // The order of the rows matters, because what one pass saves is what the next must show. The
    // second pass opens with 1, false, 0 and the third with 3, true, 10, so loading is tested with
    // values that differ from pass to pass.
    const struct
    {
        int downAfter;
        bool alertRecovery;
        int alertRepeat;
    } table[] = {{1, false, 0}, {3, true, 10}, {2, false, 1440}};
    for (const auto &row : table) {
        site *editor = openEditor(id);
        ASSERT_NE(editor, nullptr);
        auto *downAfter = editor->findChild<QSpinBox *>(u"downAfter"_s);
        auto *alertRecovery = editor->findChild<QCheckBox *>(u"alertRecovery"_s);
        auto *alertRepeat = editor->findChild<QSpinBox *>(u"alertRepeat"_s);
        // findChild() returns null for a name it does not find, so all three are checked before
        // any is used.
        ASSERT_TRUE(downAfter && alertRecovery && alertRepeat);
        // Read anew in each pass, after the previous pass has saved.
        const std::optional<Site> before = store().site(id);
        EXPECT_EQ(downAfter->value(), before->downAfter);
        EXPECT_EQ(alertRecovery->isChecked(), before->alertRecovery);
        EXPECT_EQ(alertRepeat->value(), before->alertRepeat);
        downAfter->setValue(row.downAfter);
        alertRecovery->setChecked(row.alertRecovery);
        alertRepeat->setValue(row.alertRepeat);
        // OK closes the editor, so the next pass gets a new one that has to load the policy again.
        click(editor, u"OK"_s);
        const std::optional<Site> saved = store().site(id);
        EXPECT_EQ(saved->downAfter, row.downAfter);
        EXPECT_EQ(saved->alertRecovery, row.alertRecovery);
        EXPECT_EQ(saved->alertRepeat, row.alertRepeat);
    }
}

using UntickedEmailTest = DialogTestWithParam<NamedText>;

// The address is checked only while the email alert is ticked. Unticked, even "a@@b.c" is saved
// exactly as typed, with no message, and OK closes the editor.
TEST_P(UntickedEmailTest, SavesAnyAddressWithoutAsking)
{
    const qint16 id = addSite(u"http://shop.example/"_s);
    site *editor = openEditor(id);
    ASSERT_NE(editor, nullptr);
    control<QCheckBox>(editor, "cEmail")->setChecked(false);
    control<QLineEdit>(editor, "tEmail")->setText(GetParam().text);

    click(editor, u"OK"_s);
    EXPECT_EQ(messages(), QStringList());
    EXPECT_EQ(store().site(id).value().email, GetParam().text);
    EXPECT_TRUE(editorGone());
}

INSTANTIATE_TEST_SUITE_P(Addresses, UntickedEmailTest,
    ::testing::Values(NamedText{"Empty", QString()}, NamedText{"NoAddress", u"not an address"_s},
        NamedText{"TwoAts", u"a@@b.c"_s}));

using InvalidAddressTest = DialogTestWithParam<const char *>;

// The URL is changed along with the bad address, so a save that wrote the other fields before
// checking the address would show up in the store. OK must behave like Apply here and leave the
// editor open.
TEST_P(InvalidAddressTest, BlocksTheSaveWithTheMessageAndFocusOnTheAddress)
{
    const qint16 id = addSite(u"http://shop.example/"_s);
    site *editor = openEditor(id);
    ASSERT_NE(editor, nullptr);
    control<QLineEdit>(editor, "tUrl")->setText(u"http://changed.example/"_s);
    control<QCheckBox>(editor, "cEmail")->setChecked(true);
    control<QLineEdit>(editor, "tEmail")->setText(u"nobody"_s);

    click(editor, QString::fromLatin1(GetParam()));
    EXPECT_EQ(messages(), QStringList{u"You must enter a valid email address."_s});
    EXPECT_EQ(stored(id).url, u"http://shop.example/"_s);
    EXPECT_FALSE(editorGone());
    EXPECT_TRUE(editor->isVisible());
    // Asks the editor for its own focus widget, which unlike QApplication::focusWidget() does not
    // depend on the window being active.
    EXPECT_EQ(editor->focusWidget(), control<QLineEdit>(editor, "tEmail"));
}

// The parameter is both the caption of the button to press and the name of the test. GoogleTest
// allows only letters, digits and underscores in a name, so a caption with a space would need a
// name of its own.
INSTANTIATE_TEST_SUITE_P(Buttons, InvalidAddressTest, ::testing::Values("OK", "Apply"),
    [](const auto &info) { return std::string(info.param); });

TEST_F(DialogTest, OkWithAValidAddressSavesClosesAndRefreshesTheMainGrid)
{
    const qint16 id = addSite(u"http://shop.example/"_s);
    // Runs before the edit, so the changed address found in the grid at the end cannot come from
    // this call. The save itself must have refreshed the row.
    window->init();
    site *editor = openEditor(id);
    ASSERT_NE(editor, nullptr);
    control<QLineEdit>(editor, "tUrl")->setText(u" http://changed.example/ "_s);
    control<QCheckBox>(editor, "cEmail")->setChecked(true);
    control<QLineEdit>(editor, "tEmail")->setText(u"ops@example.org"_s);

    click(editor, u"OK"_s);
    EXPECT_EQ(messages(), QStringList());
    EXPECT_EQ(stored(id).url, u" http://changed.example/ "_s) << "saved as typed";
    EXPECT_EQ(stored(id).email, u"ops@example.org"_s);
    EXPECT_TRUE(editorGone());
    // Column 1 of the main grid holds the address, here with its outer spaces, as stored.
    EXPECT_EQ(control<QTableView>(window, "grid1")->model()->index(0, 1).data().toString(),
        u" http://changed.example/ "_s);
    EXPECT_TRUE(window->isVisible());
}

// The tags box shows the site's tags and saves them trimmed; the main window's
// filter finds the site by them then.
TEST_F(DialogTest, TheTagsAreShownAndSaved)
{
    const qint16 id = addSite(u"http://shop.example/"_s);
    changeSite(store(), id, [](Site &site) { site.tags = u"shop"_s; });
    site *editor = openEditor(id);
    ASSERT_NE(editor, nullptr);
    auto *tags = control<QLineEdit>(editor, "tTags");
    EXPECT_EQ(tags->text(), u"shop"_s);
    // Only the outer spaces go: "  shop, eu " is stored as "shop, eu", with the space after the
    // comma kept.
    tags->setText(u"  shop, eu "_s);

    click(editor, u"OK"_s);
    EXPECT_EQ(stored(id).tags, u"shop, eu"_s);
    EXPECT_TRUE(editorGone());
    // Typed in capitals to show that the filter ignores case: "EU" finds the tag "eu". Neither
    // filter text occurs in the site's address, so only the tags can account for the two row
    // counts.
    control<QLineEdit>(window, "tFilter")->setText(u"EU"_s);
    EXPECT_EQ(control<QTableView>(window, "grid1")->model()->rowCount(), 1);
    control<QLineEdit>(window, "tFilter")->setText(u"us"_s);
    EXPECT_EQ(control<QTableView>(window, "grid1")->model()->rowCount(), 0);
}

TEST_F(DialogTest, ContentWithAnInvalidAddressSavesNothingYetOpensTheContentDialog)
{
    // A first site with a text of its own, so that a dialog opened on the wrong site would show
    // the wrong text.
    store().updateContentCompare(addSite(u"http://other.example/"_s), u"another site's text"_s);
    const qint16 id = addSite(u"http://shop.example/"_s);
    store().updateContentCompare(id, u"this site's text"_s);
    site *editor = openEditor(id);
    ASSERT_NE(editor, nullptr);
    control<QLineEdit>(editor, "tUrl")->setText(u"http://changed.example/"_s);
    control<QCheckBox>(editor, "cEmail")->setChecked(true);
    control<QLineEdit>(editor, "tEmail")->setText(u"nobody"_s);

    click(editor, u"Content"_s);
    // The refused address stops the save but not the button: the message appears, the old URL
    // stays, and the content dialog opens all the same.
    EXPECT_EQ(messages(), QStringList{u"You must enter a valid email address."_s});
    EXPECT_EQ(stored(id).url, u"http://shop.example/"_s);
    frmContent *content = openedFrom<frmContent>(editor);
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(control<QPlainTextEdit>(content, "tContent")->toPlainText(), u"this site's text"_s)
        << "on this site";
}

TEST_F(DialogTest, ContentSavesFirst)
{
    const qint16 id = addSite(u"http://shop.example/"_s);
    site *editor = openEditor(id);
    ASSERT_NE(editor, nullptr);
    control<QLineEdit>(editor, "tUrl")->setText(u"http://changed.example/"_s);
    // No Apply comes before this. With nothing to refuse, pressing Content is enough to write the
    // changed URL.
    click(editor, u"Content"_s);
    EXPECT_EQ(stored(id).url, u"http://changed.example/"_s);
    EXPECT_NE(openedFrom<frmContent>(editor), nullptr);
}

TEST_F(DialogTest, AddPostVariableReachesTheStoreAtOnceAndSurvivesCancel)
{
    const qint16 id = addSite(u"http://shop.example/"_s);
    site *editor = openEditor(id);
    ASSERT_NE(editor, nullptr);

    click(editor, u"Add POST Variable"_s);
    // The texts a fresh editor already has in its two boxes; the test types nothing before it
    // presses Add.
    const PostVar initial{u"enter name here"_s, u"enter value here"_s};
    EXPECT_EQ(gridPostVars(*editor), QList<PostVar>{initial});
    // The variable is in the store before any save, unlike the editor's other fields, which wait
    // for Apply or OK.
    EXPECT_EQ(storedPostVars(id), QList<PostVar>{initial});
    EXPECT_EQ(control<QLineEdit>(editor, "pvName")->text(), initial.name)
        << "the boxes keep their text";

    // Cancel drops unsaved fields but does not take back a variable that was already written.
    click(editor, u"Cancel"_s);
    EXPECT_TRUE(editorGone());
    EXPECT_EQ(storedPostVars(id), QList<PostVar>{initial});
}

TEST_F(DialogTest, ASaveWritesTheGridOnceInItsOrder)
{
    const qint16 id = addSite(u"http://shop.example/"_s);
    store().addPostVars(id, u"a"_s, u"1"_s);
    store().addPostVars(id, u"b"_s, u"2"_s);
    site *editor = openEditor(id);
    ASSERT_NE(editor, nullptr);
    control<QLineEdit>(editor, "pvName")->setText(u"c"_s);
    control<QLineEdit>(editor, "pvValue")->setText(u"3"_s);
    click(editor, u"Add POST Variable"_s);

    // All three variables are in the store by now, the third written by Add itself. The save must
    // replace them with the grid: adding the grid's three rows to the stored ones would leave six.
    click(editor, u"Apply"_s);
    EXPECT_EQ(
        storedPostVars(id), (QList<PostVar>{{u"a"_s, u"1"_s}, {u"b"_s, u"2"_s}, {u"c"_s, u"3"_s}}));
}

// The button pressed after clearing the grid, and whether the stored variables outlive it.
struct ClearCase
{
    const char *name;
    const char *thenButton;
    bool keepsVariables;
};

void PrintTo(const ClearCase &c, std::ostream *os)
{
    *os << c.name;
}

using ClearPostVariablesTest = DialogTestWithParam<ClearCase>;

TEST_P(ClearPostVariablesTest, EmptiesOnlyTheGridUntilASave)
{
    const ClearCase &c = GetParam();
    const qint16 id = addSite(u"http://shop.example/"_s);
    store().addPostVars(id, u"a"_s, u"1"_s);
    store().addPostVars(id, u"b"_s, u"2"_s);
    site *editor = openEditor(id);
    ASSERT_NE(editor, nullptr);

    click(editor, u"Clear POST Variables"_s);
    // The rows go but both columns stay, so the grid can take new variables. The store still holds
    // its two variables, because clearing, unlike adding, waits for a save.
    EXPECT_EQ(control<QTableWidget>(editor, "grid1")->rowCount(), 0);
    EXPECT_EQ(control<QTableWidget>(editor, "grid1")->columnCount(), 2);
    EXPECT_EQ(storedPostVars(id).size(), 2);

    click(editor, QString::fromLatin1(c.thenButton));
    // Cancel leaves both variables in the store. Apply and OK write the empty grid over them,
    // which leaves none.
    EXPECT_EQ(storedPostVars(id).size(), c.keepsVariables ? 2 : 0);
}

INSTANTIATE_TEST_SUITE_P(Then, ClearPostVariablesTest,
    ::testing::Values(ClearCase{"Cancel", "Cancel", true}, ClearCase{"Apply", "Apply", false},
        ClearCase{"OK", "OK", false}));

using PressRowTest = DialogTestWithParam<Qt::MouseButton>;

TEST_P(PressRowTest, PressOnARowWithAnyButtonOpensTheVariableWhoseIdTheStoreAnswers)
{
    const qint16 id = addSite(u"http://shop.example/"_s);
    store().addPostVars(id, u"x"_s, u"1"_s);
    store().addPostVars(id, u"y"_s, u"2"_s);
    // Equal to the first variable in name and value on purpose: rows 0 and 2 of the grid cannot be
    // told apart by what they show.
    store().addPostVars(id, u"x"_s, u"1"_s);
    site *editor = openEditor(id);
    ASSERT_NE(editor, nullptr);

    // Presses the last row, yet the variable that opens is looked up by name and value, so the id
    // found is that of row 0. The dialog's boxes read the same either way; only the Update below
    // reveals which one it was.
    pressRow(control<QTableWidget>(editor, "grid1"), 2, GetParam());
    newPostVar *dialog = newestWindow<newPostVar>(editor);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(control<QLineEdit>(dialog, "pvName")->text(), u"x"_s);
    EXPECT_EQ(control<QLineEdit>(dialog, "pvValue")->text(), u"1"_s);

    // The store answers the first of the equal variables: Update writes that one.
    control<QLineEdit>(dialog, "pvValue")->setText(u"changed"_s);
    click(dialog, u"Update"_s);
    // The first "x" has changed and the pressed third row has not. The order is unchanged too, so
    // Update rewrites the variable in its place.
    EXPECT_EQ(storedPostVars(id),
        (QList<PostVar>{{u"x"_s, u"changed"_s}, {u"y"_s, u"2"_s}, {u"x"_s, u"1"_s}}));
}

INSTANTIATE_TEST_SUITE_P(Buttons, PressRowTest, ::testing::Values(Qt::LeftButton, Qt::RightButton),
    [](const auto &info) { return info.param == Qt::LeftButton ? "Left" : "Right"; });

TEST_F(DialogTest, PressBelowTheRowsOpensNothing)
{
    const qint16 id = addSite(u"http://shop.example/"_s);
    site *editor = openEditor(id);
    ASSERT_NE(editor, nullptr);
    // A new site has no variables, so there is no row under the point. The press goes to the
    // viewport because that is the widget which receives the mouse in a Qt item view.
    QTest::mousePress(
        control<QTableWidget>(editor, "grid1")->viewport(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(newestWindow<newPostVar>(editor), nullptr);
}

using DeleteSiteTest = DialogTestWithParam<bool>;

// Runs once for each answer, and every check below flips with it: site, variables, editor and main
// grid must either all stay or all go.
TEST_P(DeleteSiteTest, GoesAheadOnlyOnYes)
{
    const bool yes = GetParam();
    const qint16 id = addSite(u"http://shop.example/"_s);
    store().addPostVars(id, u"a"_s, u"1"_s);
    window->init();
    site *editor = openEditor(id);
    ASSERT_NE(editor, nullptr);
    // Queued before the click, because Delete asks its question while the click is being handled.
    MessageBox::setNextAnswers({yes});

    click(editor, u"Delete"_s);
    EXPECT_EQ(messages(), QStringList{u"Do You Want To Delete This Site?"_s});
    EXPECT_EQ(store().site(id).has_value(), !yes);
    // The site's one variable must go with it; after No it is still there.
    EXPECT_EQ(storedPostVars(id).size(), yes ? 0 : 1);
    EXPECT_EQ(editorGone(), yes);
    EXPECT_EQ(control<QTableView>(window, "grid1")->model()->rowCount(), yes ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Answers, DeleteSiteTest, ::testing::Values(false, true),
    [](const auto &info) { return info.param ? "Yes" : "No"; });

using LeaveWithoutSavingTest = DialogTestWithParam<bool>;

TEST_P(LeaveWithoutSavingTest, CancelAndTheCloseControlSaveNothing)
{
    const bool closeControl = GetParam();
    const qint16 id = addSite(u"http://shop.example/"_s);
    site *editor = openEditor(id);
    ASSERT_NE(editor, nullptr);
    control<QLineEdit>(editor, "tUrl")->setText(u"http://changed.example/"_s);

    // Both ways out meet the same changed and unsaved URL. Neither may ask or write anything, and
    // the main window stays open.
    if (closeControl)
        editor->close();
    else
        click(editor, u"Cancel"_s);
    EXPECT_TRUE(editorGone());
    EXPECT_EQ(stored(id).url, u"http://shop.example/"_s);
    EXPECT_TRUE(window->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Ways, LeaveWithoutSavingTest, ::testing::Values(false, true),
    [](const auto &info) { return info.param ? "CloseControl" : "Cancel"; });

// The ways to leave the editor of a site New has just made without saving it.
struct LeaveNewCase
{
    const char *name;
    // Gets everything a way of leaving may need, and each case uses only part of it: the main
    // window to open another editor, the editor to press or close, and the id of a site that
    // exists already.
    std::function<void(master &window, site *editor, qint16 other)> leave;
};

void PrintTo(const LeaveNewCase &c, std::ostream *os)
{
    *os << c.name;
}

using LeaveNewSiteTest = DialogTestWithParam<LeaveNewCase>;

// A site New made is a site only once it is saved: until then no check takes
// it, and leaving its editor without saving deletes it again.
TEST_P(LeaveNewSiteTest, DeletesTheSiteNewMade)
{
    // A saved site that must outlive the test. It shows that only the new site is deleted, and it
    // is the one AnotherSiteOpened moves on to.
    const qint16 other = addSite(u"http://shop.example/"_s);
    window->newSite();
    // A QPointer turns null when its object is destroyed, which is how the test sees the editor
    // go. A plain pointer would be left dangling.
    QPointer<site> editor = siteEditor();
    ASSERT_NE(editor, nullptr);
    // The window must be on screen before a case sets the focus or sends a key to it.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(editor, waitMs));
    const qint16 id = editor->idSite();
    ASSERT_NE(id, other);
    EXPECT_TRUE(control<QCheckBox>(editor, "tActive")->isChecked()) << "a new site is active";
    QList<qint16> checked;
    for (const Site &due : store().dueSites(1))
        checked << due.id;
    // The other site is due and serves as the control: the list is not empty, so the new site is
    // missing because it is unsaved and not because nothing was due.
    EXPECT_EQ(checked, QList<qint16>{other}) << "no check takes a site not yet saved";
    control<QLineEdit>(editor, "tUrl")->setText(u"http://typed.example/"_s);

    GetParam().leave(*window, editor, other);
    // Lets pending events run before the pointer is read, since a Qt object released with
    // deleteLater() is destroyed only then.
    processPendingEvents();
    EXPECT_TRUE(editor.isNull()) << "the editor is gone";
    EXPECT_FALSE(store().site(id).has_value()) << "the new site is deleted";
    EXPECT_TRUE(store().site(other).has_value());
    // Matters for AfterAddingAPostVariable, where Add wrote a variable to the store at once; it
    // must not outlive its site.
    EXPECT_TRUE(store().postVars(id).isEmpty());
    const QAbstractItemModel *grid = control<QTableView>(window, "grid1")->model();
    // Column 0 holds the id as text. The rows are searched and not counted, because the number
    // differs by case: after NewAgain a further new site exists.
    for (int row = 0; row < grid->rowCount(); ++row)
        EXPECT_NE(grid->index(row, 0).data().toString(), QString::number(id));
}

// The last two cases never touch the editor: opening another one from the main window must close
// it and delete its site. In NewAgain a second unsaved site exists when the checks run, so they
// also require that it did not take the id of the deleted one.
INSTANTIATE_TEST_SUITE_P(Ways, LeaveNewSiteTest,
    ::testing::Values(
        LeaveNewCase{"Cancel", [](master &, site *editor, qint16) { click(editor, u"Cancel"_s); }},
        LeaveNewCase{"Escape",
            [](master &, site *editor, qint16) {
                auto *url = control<QLineEdit>(editor, "tUrl");
                // Escape is sent to the address box, where a user would be typing, so it has to
                // travel from there to the editor.
                url->setFocus(Qt::TabFocusReason);
                QTest::keyClick(url, Qt::Key_Escape);
            }},
        LeaveNewCase{"CloseControl", [](master &, site *editor, qint16) { editor->close(); }},
        LeaveNewCase{"AfterAddingAPostVariable",
            [](master &, site *editor, qint16) {
                // Adding a variable writes to the store but does not count as saving the site, so
                // the Cancel that follows must still delete it.
                click(editor, u"Add POST Variable"_s);
                click(editor, u"Cancel"_s);
            }},
        LeaveNewCase{"NewAgain", [](master &window, site *, qint16) { window.newSite(); }},
        LeaveNewCase{"AnotherSiteOpened",
            [](master &window, site *, qint16 other) { window.editSite(other); }}),
    [](const auto &info) { return std::string(info.param.name); });

// A new site saved with OK, or with Apply before leaving, stays, active and checked.
TEST_F(DialogTest, ANewSiteSavedStaysWithWhatWasTyped)
{
    for (const bool applyFirst : {false, true}) {
        SCOPED_TRACE(applyFirst ? "Apply, then Cancel" : "OK");
        window->newSite();
        site *editor = siteEditor();
        ASSERT_NE(editor, nullptr);
        const qint16 id = editor->idSite();
        // Gives each pass its own address, ending in 0 for OK and 1 for Apply, so the second pass
        // cannot be satisfied by the site the first one left.
        const QString url = u"http://new.example/%1"_s.arg(int(applyFirst));
        control<QLineEdit>(editor, "tUrl")->setText(url);
        if (applyFirst) {
            click(editor, u"Apply"_s);
            // Apply has made the site a saved one, so this Cancel only closes the editor, where
            // before a save it would delete the site.
            click(editor, u"Cancel"_s);
        } else {
            click(editor, u"OK"_s);
        }
        EXPECT_TRUE(editorGone());
        ASSERT_TRUE(store().site(id).has_value());
        EXPECT_EQ(stored(id).url, url);
        EXPECT_TRUE(stored(id).active);
        // Nobody chose an interval, so 10 is what a new site starts with.
        EXPECT_EQ(stored(id).interval, 10);
        bool due = false;
        // The counterpart of the check in DeletesTheSiteNewMade: once saved, the site is offered
        // for checking. The list is searched by id because the second pass also finds the first
        // pass's site in the store.
        for (const Site &s : store().dueSites(0))
            due = due || s.id == id;
        EXPECT_TRUE(due) << "never checked: due at once";
    }
    // One site from each pass; the Cancel of the second removed nothing.
    EXPECT_EQ(control<QTableView>(window, "grid1")->model()->rowCount(), 2);
}

// The address typed for a new site replaces the one New fills in; an existing
// site's address is kept as it is, the cursor at its end.
TEST_F(DialogTest, ANewSitesAddressStartsSelected)
{
    window->newSite();
    site *editor = siteEditor();
    ASSERT_NE(editor, nullptr);
    // QApplication::focusWidget() is null while no window is active, so the focus can be read only
    // after this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(editor, waitMs));
    auto *url = control<QLineEdit>(editor, "tUrl");
    EXPECT_EQ(QApplication::focusWidget(), url);
    EXPECT_EQ(url->selectedText(), u"http://localhost"_s);
    QTest::keyClicks(QApplication::focusWidget(), u"http://shop.example/"_s);
    EXPECT_EQ(url->text(), u"http://shop.example/"_s);
    click(editor, u"OK"_s);
    ASSERT_TRUE(editorGone());

    const qint16 id = addSite(u"http://blog.example/"_s);
    editor = openEditor(id);
    ASSERT_NE(editor, nullptr);
    // An existing address must not open selected, or the first key typed would wipe it out.
    EXPECT_FALSE(control<QLineEdit>(editor, "tUrl")->hasSelectedText());
}

TEST_F(DialogTest, AnIdNotInTheStoreSaysSoAndClosesWithoutWriting)
{
    const qint16 kept = addSite(u"http://shop.example/"_s);
    // Two ids with no site behind them: one past the only site added, and 0.
    for (const qint16 missing : {qint16(kept + 1), qint16(0)}) {
        SCOPED_TRACE(missing);
        // Forgets the message of the previous pass, so that the list below holds exactly one text
        // each time.
        MessageBox::clearShownTexts();
        window->editSite(missing);
        EXPECT_EQ(messages(), QStringList{u"This site no longer exists."_s});
        // Looks through all top level windows and not through the fixture's editor, so an editor
        // left visible would be found however it was opened.
        for (QWidget *top : QApplication::topLevelWidgets())
            EXPECT_FALSE(qobject_cast<site *>(top) && top->isVisible()) << "never shown";
        EXPECT_TRUE(editorGone());
    }
    // Still one site with its old address: opening a missing id must not create a row for it.
    const QList<Site> sites = store().sites();
    ASSERT_EQ(sites.size(), 1);
    EXPECT_EQ(sites.first().url, u"http://shop.example/"_s);
}

TEST_F(DialogTest, VisitOpensTheTrimmedAddressAndSavesNothing)
{
    const qint16 id = addSite(u"http://shop.example/"_s);
    site *editor = openEditor(id);
    ASSERT_NE(editor, nullptr);
    control<QLineEdit>(editor, "tUrl")->setText(u"  http://visit.example/page  "_s);

    click(editor, u"Visit"_s);
    // The whole list is compared, so exactly one address was opened. The typed one loses its outer
    // spaces on the way and, unlike with Content, the store keeps the old URL.
    EXPECT_EQ(system.urls, QList<QUrl>{QUrl(u"http://visit.example/page"_s)});
    EXPECT_EQ(stored(id).url, u"http://shop.example/"_s);
}

TEST_F(DialogTest, CountersOpensTheCountersDialogOnThisSiteWithoutSaving)
{
    const qint16 other = addSite(u"http://other.example/"_s);
    const qint16 id = addSite(u"http://shop.example/"_s);
    // Gives both sites one failure, so the clearing below has something to remove and something to
    // leave.
    for (const qint16 counted : {other, id})
        store().updateStatusCounter(counted, false);
    site *editor = openEditor(id);
    ASSERT_NE(editor, nullptr);
    control<QLineEdit>(editor, "tUrl")->setText(u"http://changed.example/"_s);

    click(editor, u"Counters"_s);
    frmCounters *counters = openedFrom<frmCounters>(editor);
    ASSERT_NE(counters, nullptr);
    // Counters opens its dialog without the save that Content makes first, so the URL typed above
    // is not stored.
    EXPECT_EQ(stored(id).url, u"http://shop.example/"_s);

    // It works on this site.
    click(counters, u"Clear This Site's Counter"_s);
    // One failure each before the click; afterwards this site has 0 and the other still 1, so the
    // dialog was opened with the right id.
    EXPECT_EQ(stored(id).failure, 0);
    EXPECT_EQ(stored(other).failure, 1);
}

// Every text a window shows the user, the password box's own excepted.
QStringList shownTexts(const QWidget *passwordBox)
{
    QStringList texts;
    // allWidgets() covers every window of the application and hidden widgets too, so a text counts
    // even when it is not on screen at the moment.
    for (QWidget *widget : QApplication::allWidgets()) {
        texts << widget->windowTitle() << widget->toolTip() << widget->accessibleName();
        // text() returns the real password even from a masked box, so the one box meant to hold it
        // is left out by its pointer. Any other line edit is read, including other masked ones.
        if (auto *edit = qobject_cast<QLineEdit *>(widget); edit && edit != passwordBox)
            texts << edit->text();
        if (auto *label = qobject_cast<QLabel *>(widget))
            texts << label->text();
        if (auto *button = qobject_cast<QAbstractButton *>(widget))
            texts << button->text();
        if (auto *frame = qobject_cast<QGroupBox *>(widget))
            texts << frame->title();
        if (auto *text = qobject_cast<QPlainTextEdit *>(widget))
            texts << text->toPlainText();
        if (auto *list = qobject_cast<QListWidget *>(widget))
            for (int row = 0; row < list->count(); ++row)
                texts << list->item(row)->text();
        // A cell nobody has filled has no item, and item() returns null for it, so each one is
        // tested before its text is read.
        if (auto *grid = qobject_cast<QTableWidget *>(widget))
            for (int row = 0; row < grid->rowCount(); ++row)
                for (int column = 0; column < grid->columnCount(); ++column)
                    if (const QTableWidgetItem *item = grid->item(row, column))
                        texts << item->text();
    }
    return texts;
}

// Global because a Qt message handler is a plain function and cannot carry a list of its own.
QStringList capturedOutput;

void captureOutput(QtMsgType, const QMessageLogContext &, const QString &text)
{
    // While this handler is installed it takes the place of the previous one, so messages are
    // collected here and not printed.
    capturedOutput << text;
}

TEST_F(DialogTest, ThePasswordIsMaskedAndShownNowhereElse)
{
    const QString password = u"s3cr3t-Pa55"_s;
    const qint16 id = addSite(u"http://shop.example/"_s);
    changeSite(store(), id, [&](Site &site) {
        site.userName = u"ann"_s;
        site.password = password;
    });
    store().addPostVars(id, u"a"_s, u"1"_s);
    // The list outlives a single test, so it is emptied before the handler goes in.
    capturedOutput.clear();
    const QtMessageHandler previous = qInstallMessageHandler(captureOutput);

    window->init();
    site *editor = openEditor(id);
    ASSERT_NE(editor, nullptr);
    // From here on the test opens one window after another and leaves them open, so that all their
    // texts can be searched together at the end. Apply comes first so that the save is covered by
    // the captured output as well.
    click(editor, u"Apply"_s);
    click(editor, u"Content"_s);
    click(editor, u"Counters"_s);
    pressRow(control<QTableWidget>(editor, "grid1"), 0);
    window->openSetup();
    // Puts the earlier handler back before the checks, since everything that might have logged the
    // password has run.
    qInstallMessageHandler(previous);

    EXPECT_EQ(control<QLineEdit>(editor, "tPassword")->echoMode(), QLineEdit::Password);
    // displayText() is what the box draws, the mask characters, while text() still holds the
    // password, which a save needs.
    EXPECT_NE(control<QLineEdit>(editor, "tPassword")->displayText(), password);
    EXPECT_EQ(control<QLineEdit>(editor, "tPassword")->text(), password);
    // Searches three sources as one list: the texts of all widgets, the captured Qt messages and
    // the message boxes shown. contains() also finds the password inside a longer text.
    for (const QString &text :
        shownTexts(control<QLineEdit>(editor, "tPassword")) + capturedOutput + messages())
        EXPECT_FALSE(text.contains(password)) << text.toStdString();
}

} // namespace
} // namespace sentrel::test
