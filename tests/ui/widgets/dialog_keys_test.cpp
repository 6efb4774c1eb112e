// Return, Enter and Escape in every dialog: Return and Enter press the default
// button (or the push button that has the focus), Escape presses Cancel; the
// content and counters dialogs, which have no close control, ignore Escape.
// And the text boxes, as a screen reader names them.
#include "ui/dialog_fixture.h"

#include "support/named_widget.h"
#include "ui/setup/setup_dialog.h"
#include "ui/site_editor/content_dialog.h"
#include "ui/site_editor/counters_dialog.h"
#include "ui/site_editor/post_var_dialog.h"

#include <QAccessible>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>

using namespace Qt::Literals::StringLiterals;

namespace sentrel::test {
namespace {

// The looping tests run these in turn against one fixture, so the state one key leaves is where
// the next begins. With Escape last, its pass starts from what Enter stored.
const Qt::Key allKeys[] = {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape};

const char *keyName(Qt::Key key)
{
    // Whatever is neither Return nor Enter reads as Escape, so a further key needs its own branch.
    // The result also ends up in typed addresses and in generated test names, where GoogleTest
    // accepts only letters, digits and underscores.
    return key == Qt::Key_Return ? "Return" : key == Qt::Key_Enter ? "Enter" : "Escape";
}

class DialogKeysTest : public DialogTest
{
protected:
    DialogKeysTest()
    {
        // The id has to be known first, as the calls below attach their data to it.
        id = addSite(u"http://shop.example/"_s);
        store().addPostVars(id, u"x"_s, u"1"_s);
        store().updateContentCompare(id, u"reference"_s);
        // Leaves a failure count other than zero. countersCleared() looks at that count alone, so
        // without it the cases that expect nothing cleared would fail.
        store().updateStatusCounter(id, false);
    }

    // The key typed into a control with the focus, as the keyboard gives it.
    static void type(QWidget *target, Qt::Key key)
    {
        // A fatal assertion returns from this function only: after a null target the calling test
        // runs on to its own expectations.
        ASSERT_NE(target, nullptr);
        // QTest hands the key to the target directly, but a dialog also goes by the focus when it
        // picks the button Return presses.
        target->setFocus(Qt::TabFocusReason);
        QTest::keyClick(target, key);
        // Callers check right afterwards whether the dialog has gone, so events the key has queued
        // must run first.
        processPendingEvents();
    }

    QString storedUrl() { return stored(id).url; }
    bool countersCleared() { return stored(id).failure == 0; }

    qint16 id = 0;
};

TEST_F(DialogKeysTest, SiteEditorReturnIsOkAndEscapeIsCancel)
{
    for (const Qt::Key key : allKeys) {
        SCOPED_TRACE(keyName(key));
        // Each of the three keys closes the editor, so each pass opens another.
        site *editor = openEditor(id);
        ASSERT_NE(editor, nullptr);
        auto *url = control<QLineEdit>(editor, "tUrl");
        // A different address per key keeps an earlier save from passing for this one: in the
        // Escape pass the store still holds the address ending in Enter, which differs from the
        // one typed.
        const QString typed = u"http://typed.example/"_s + QLatin1String(keyName(key));
        url->setText(typed);
        type(url, key);
        EXPECT_TRUE(editorGone());
        EXPECT_EQ(storedUrl() == typed, key != Qt::Key_Escape) << storedUrl().toStdString();
    }
}

// A push button with the focus takes Return itself, as in every dialog.
TEST_F(DialogKeysTest, SiteEditorReturnOnAFocusedButtonPressesThatButton)
{
    site *editor = openEditor(id);
    ASSERT_NE(editor, nullptr);
    // The refusal is queued before the key, because the press itself raises the question. Its text
    // shows that Delete was pressed, and the open editor that OK was not.
    MessageBox::setNextAnswers({false});
    type(control(editor, "btnDelete"), Qt::Key_Return);
    EXPECT_EQ(messages(), QStringList{u"Do You Want To Delete This Site?"_s});
    EXPECT_FALSE(editorGone());
    EXPECT_TRUE(store().site(id).has_value());
}

TEST_F(DialogKeysTest, SiteEditorReturnOnAPostVariableRowOpensIt)
{
    site *editor = openEditor(id);
    ASSERT_NE(editor, nullptr);
    auto *grid = control<QTableWidget>(editor, "grid1");
    // The key acts on the current row, here the fixture's only variable, x.
    grid->setCurrentCell(0, 0);
    type(grid, Qt::Key_Return);
    ASSERT_NE(newestWindow<newPostVar>(editor), nullptr);
    EXPECT_TRUE(newestWindow<newPostVar>(editor)->isVisible());
    EXPECT_EQ(control<QLineEdit>(newestWindow<newPostVar>(editor), "pvName")->text(), u"x"_s);
    EXPECT_FALSE(editorGone());
}

TEST_F(DialogKeysTest, SetupReturnIsOkAndEscapeIsCancel)
{
    for (const Qt::Key key : allKeys) {
        SCOPED_TRACE(keyName(key));
        window->openSetup();
        // This plain pointer is read again after the key, so the test relies on a closed setup
        // dialog being hidden, not deleted.
        frmControl *setup = setupDialog();
        ASSERT_NE(setup, nullptr);
        auto *email = control<QLineEdit>(setup, "tEmail");
        const QString typed = QLatin1String(keyName(key)) + u"@example.com"_s;
        email->setText(typed);
        type(email, key);
        EXPECT_FALSE(setup->isVisible());
        EXPECT_EQ(store().settings().senderEmail == typed, key != Qt::Key_Escape);
    }
}

TEST_F(DialogKeysTest, PostVariableReturnIsUpdateAndEscapeIsCancel)
{
    site *editor = openEditor(id);
    ASSERT_NE(editor, nullptr);
    for (const Qt::Key key : allKeys) {
        SCOPED_TRACE(keyName(key));
        pressRow(control<QTableWidget>(editor, "grid1"), 0);
        // Closing may hide or delete this dialog; the guarded pointer lets the check below accept
        // both.
        QPointer<newPostVar> dialog = newestWindow<newPostVar>(editor);
        ASSERT_NE(dialog, nullptr);
        // Read anew in each pass, since the saves add up: x, then renamed-Return, then
        // renamed-Enter, which Escape must leave in place.
        const QString before = storedPostVars(id).value(0).name;
        const QString typed = u"renamed-"_s + QLatin1String(keyName(key));
        auto *name = control<QLineEdit>(dialog, "pvName");
        name->setText(typed);
        type(name, key);
        EXPECT_TRUE(dialog.isNull() || !dialog->isVisible());
        EXPECT_EQ(storedPostVars(id).value(0).name, key == Qt::Key_Escape ? before : typed);
    }
}

class ContentKeysTest : public DialogKeysTest
{
protected:
    frmContent *openContent()
    {
        site *editor = openEditor(id);
        // Fatal assertions cannot be used in a function that returns a value, so failure is passed
        // on as null for the test to assert.
        if (!editor)
            return nullptr;
        click(editor, u"Content"_s);
        return openedFrom<frmContent>(editor);
    }
};

// The text box takes Return for a new line; elsewhere Return is OK.
TEST_F(ContentKeysTest, ReturnOutsideTheTextIsOk)
{
    QPointer<frmContent> dialog = openContent();
    ASSERT_NE(dialog, nullptr);
    auto *text = control<QPlainTextEdit>(dialog, "tContent");
    text->setFocus();
    // Typing starts at the end of the stored text, so "reference" becomes "reference!" and Return
    // adds the line break.
    text->moveCursor(QTextCursor::End);
    QTest::keyClicks(text, u"!"_s);
    type(text, Qt::Key_Return);
    ASSERT_FALSE(dialog.isNull());
    EXPECT_EQ(text->toPlainText(), u"reference!\n"_s);
    EXPECT_EQ(store().getContentCompare(id), u"reference"_s);

    // A hidden widget cannot take the focus, so the difference is shown before Enter is typed into
    // it. The edited text in the store then proves that OK closed the dialog, not Cancel.
    control<QPushButton>(dialog, "btnShowDifference")->click();
    type(control(dialog, "tDifference"), Qt::Key_Enter);
    EXPECT_TRUE(dialog.isNull());
    EXPECT_EQ(store().getContentCompare(id), u"reference!\n"_s);
}

TEST_F(ContentKeysTest, EscapeDoesNothing)
{
    QPointer<frmContent> dialog = openContent();
    ASSERT_NE(dialog, nullptr);
    // One dialog serves all three controls, so the loop stops as soon as a key has closed it.
    for (const char *focus : {"tContent", "btnCancel", "btnOk"}) {
        SCOPED_TRACE(focus);
        type(control(dialog, focus), Qt::Key_Escape);
        ASSERT_FALSE(dialog.isNull());
        EXPECT_TRUE(dialog->isVisible());
    }
    EXPECT_EQ(store().getContentCompare(id), u"reference"_s);
}

struct CountersKeyCase
{
    const char *focus;
    Qt::Key key;
    bool closes;
    bool clears;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// CountersKeyCase; otherwise a failing case is printed as raw bytes.
void PrintTo(const CountersKeyCase &c, std::ostream *os)
{
    *os << c.focus << ' ' << keyName(c.key);
}

class CountersKeysTest : public DialogKeysTest,
                         public ::testing::WithParamInterface<CountersKeyCase>
{
};

// Without OK, Return presses the button with the focus; Escape does nothing.
TEST_P(CountersKeysTest, ReturnPressesTheFocusedButtonAndEscapeNothing)
{
    const CountersKeyCase &c = GetParam();
    site *editor = openEditor(id);
    ASSERT_NE(editor, nullptr);
    click(editor, u"Counters"_s);
    QPointer<frmCounters> dialog = openedFrom<frmCounters>(editor);
    ASSERT_NE(dialog, nullptr);
    type(control(dialog, c.focus), c.key);
    // Closing counts only once the dialog is deleted; a merely hidden one would leave the pointer
    // set.
    EXPECT_EQ(dialog.isNull(), c.closes);
    EXPECT_EQ(countersCleared(), c.clears);
}

// Control and key together form the test name, such as btnClearSiteReturn, so no two cases may
// share both.
INSTANTIATE_TEST_SUITE_P(Keys, CountersKeysTest,
    ::testing::Values(CountersKeyCase{"btnClearSite", Qt::Key_Return, true, true},
        CountersKeyCase{"btnClearAll", Qt::Key_Enter, true, true},
        CountersKeyCase{"btnCancel", Qt::Key_Return, true, false},
        CountersKeyCase{"btnClearSite", Qt::Key_Escape, false, false},
        CountersKeyCase{"btnCancel", Qt::Key_Escape, false, false}),
    [](const auto &info) { return std::string(info.param.focus) + keyName(info.param.key); });

// A screen reader names each box by the label beside it.
TEST_F(DialogKeysTest, TheBoxesAreNamedByTheirLabels)
{
    site *editor = openEditor(id);
    ASSERT_NE(editor, nullptr);
    window->openSetup();
    const struct
    {
        // The window is part of each entry because tEmail and lbInterval exist in both, under
        // different labels: tEmail is "Email address" in the editor but "Email" in setup.
        QWidget *window;
        const char *control;
        QString name;
    } boxes[] = {{editor, "tUrl", u"Url"_s}, {editor, "lbInterval", u"Interval ( in minutes )"_s},
        {editor, "tUsername", u"Username"_s}, {editor, "tPassword", u"Password"_s},
        {editor, "tEmail", u"Email address"_s}, {editor, "pvName", u"Name"_s},
        {editor, "pvValue", u"Value"_s}, {setupDialog(), "tEmail", u"Email"_s},
        {setupDialog(), "tSmtp", u"SMTP"_s}, {setupDialog(), "tAudio", u"Audio"_s},
        {setupDialog(), "tProgram", u"Program"_s}, {setupDialog(), "lbInterval", u"TCP Timeout"_s}};
    for (const auto &box : boxes) {
        SCOPED_TRACE(box.control);
        QAccessibleInterface *accessible
            = QAccessible::queryAccessibleInterface(control(box.window, box.control));
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(accessible->text(QAccessible::Name), box.name);
    }
}

} // namespace
} // namespace sentrel::test
