// The POST variable dialog: Update, Delete and Cancel, where it opens, and the
// way back to the site editor.
#include "ui/dialog_fixture.h"

#include "ui/site_editor/post_var_dialog.h"

#include <QLineEdit>
#include <QPointer>

using namespace Qt::Literals::StringLiterals;

namespace sentrel::test {
namespace {

// Opens the variable dialog from rows of the site editor's grid and checks three things after each
// way out of it: the stored variables, what the editor shows, and whether the dialog still exists.
// Update and Cancel destroy the dialog and reload the editor from the store, Delete only hides it
// so that the next row press uses it again, and its own close control destroys it without a
// reload. An unsaved address typed into the editor tells the two apart: a reload puts the stored
// one back.
class PostVarTest : public DialogTest
{
protected:
    PostVarTest()
    {
        id = addSite(u"http://shop.example/"_s);
        // The first two variables are equal and differ only by id, so a test can tell whether one
        // row or both were touched.
        store().addPostVars(id, u"x"_s, u"1"_s);
        store().addPostVars(id, u"x"_s, u"1"_s);
        store().addPostVars(id, u"y"_s, u"2"_s);
        editor = openEditor(id);
        EXPECT_NE(editor, nullptr);
    }

    // Opens the variable of a grid row, as a press on it does.
    newPostVar *openRow(int row)
    {
        // The result is null when the press opened nothing, so callers assert on it first.
        pressRow(control<QTableWidget>(editor, "grid1"), row);
        return newestWindow<newPostVar>(editor);
    }

    // The id of each stored variable, in table order.
    QList<qint16> storedIds()
    {
        QList<qint16> ids;
        // Asks the database directly because equal variables can only be told apart by id. The
        // order makes positions comparable: at(0) is the lowest id.
        SqliteStatement rows = store().connection().prepare(
            u"select idPostVars from postVars where idSite = ? order by idPostVars"_s, {id});
        while (rows.next())
            ids.append(static_cast<qint16>(rows.integer(0)));
        return ids;
    }

    qint16 id = 0;
    site *editor = nullptr;
};

TEST_F(PostVarTest, OpensOnTheVariableCentredOverTheEditor)
{
    const QList<qint16> ids = storedIds();
    // Moved before the dialog opens, since the place is worked out on opening.
    editor->move(200, 150);
    newPostVar *dialog = openRow(2);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowTitle(), u"Add / Edit Post Variable"_s);
    EXPECT_EQ(control<QLineEdit>(dialog, "pvName")->text(), u"y"_s);
    EXPECT_EQ(control<QLineEdit>(dialog, "pvValue")->text(), u"2"_s);
    // Compares the two centres. Halving whole pixels can lose half a pixel on either side, hence
    // the tolerance of 1.
    EXPECT_NEAR(dialog->x() + dialog->width() / 2, 200 + editor->width() / 2, 1);
    EXPECT_NEAR(dialog->y() + dialog->height() / 2, 150 + editor->height() / 2, 1);

    // It is on the row's variable: Delete removes that one.
    click(dialog, u"Delete"_s);
    // Row 2 held the third id, so the first two must be left.
    EXPECT_EQ(storedIds(), ids.mid(0, 2));
}

TEST_F(PostVarTest, UpdateWritesTheVariableAndTheEditorShowsTheStore)
{
    control<QLineEdit>(editor, "tUrl")->setText(u"http://not-applied.example/"_s);
    QPointer<newPostVar> dialog = openRow(2);
    ASSERT_NE(dialog, nullptr);
    control<QLineEdit>(dialog, "pvName")->setText(u"z"_s);
    control<QLineEdit>(dialog, "pvValue")->setText(u"3"_s);

    click(dialog, u"Update"_s);
    // The equal pair stays as it was; only the third variable changes.
    EXPECT_EQ(
        storedPostVars(id), (QList<PostVar>{{u"x"_s, u"1"_s}, {u"x"_s, u"1"_s}, {u"z"_s, u"3"_s}}));
    EXPECT_EQ(gridPostVars(*editor), storedPostVars(id));
    EXPECT_EQ(control<QLineEdit>(editor, "tUrl")->text(), u"http://shop.example/"_s)
        << "the editor reloaded";
    EXPECT_TRUE(editor->isVisible());
    processPendingEvents();
    EXPECT_TRUE(dialog.isNull()) << "Update destroys the dialog";
}

TEST_F(PostVarTest, UpdateWithNothingChangedRewritesTheSameValues)
{
    const QList<qint16> ids = storedIds();
    newPostVar *dialog = openRow(0);
    ASSERT_NE(dialog, nullptr);
    click(dialog, u"Update"_s);
    // The same ids show that the variable was rewritten in place, not deleted and added anew.
    EXPECT_EQ(storedIds(), ids);
    EXPECT_EQ(
        storedPostVars(id), (QList<PostVar>{{u"x"_s, u"1"_s}, {u"x"_s, u"1"_s}, {u"y"_s, u"2"_s}}));
    EXPECT_EQ(gridPostVars(*editor), storedPostVars(id));
}

TEST_F(PostVarTest, DeleteRemovesExactlyItsIdAmongEqualRowsAndOnlyHides)
{
    const QList<qint16> ids = storedIds();
    QPointer<newPostVar> dialog = openRow(1); // equal to row 0: the store answers row 0's id
    ASSERT_NE(dialog, nullptr);

    click(dialog, u"Delete"_s);
    // Row 1 was pressed, but the first id goes: the store looks the variable up by name and value
    // and answers the first match. Only one of the equal pair is removed.
    EXPECT_EQ(storedIds(), (QList<qint16>{ids.at(1), ids.at(2)}));
    EXPECT_EQ(gridPostVars(*editor), (QList<PostVar>{{u"x"_s, u"1"_s}, {u"y"_s, u"2"_s}}));
    // Gives a pending deletion the chance to happen, so that the dialog's survival means
    // something.
    processPendingEvents();
    ASSERT_FALSE(dialog.isNull()) << "Delete only hides the dialog";
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(PostVarTest, AHiddenDialogIsReusedWhereItWasWithoutCentringAgain)
{
    QPointer<newPostVar> dialog = openRow(0);
    ASSERT_NE(dialog, nullptr);
    const QPoint where = dialog->pos();
    click(dialog, u"Delete"_s);
    // With the editor moved, centring again would give another position than the one noted above.
    editor->move(editor->pos() + QPoint(120, 80));

    // After the deletion the grid holds x and y, so row 1 is now y. The same object has to come
    // back, filled with the new row.
    EXPECT_EQ(openRow(1), dialog.data());
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->pos(), where);
    EXPECT_EQ(control<QLineEdit>(dialog, "pvName")->text(), u"y"_s);
}

TEST_F(PostVarTest, CancelWritesNothingAndTakesTheEditorBackToTheStore)
{
    control<QLineEdit>(editor, "tUrl")->setText(u"http://not-applied.example/"_s);
    QPointer<newPostVar> dialog = openRow(2);
    ASSERT_NE(dialog, nullptr);
    control<QLineEdit>(dialog, "pvName")->setText(u"z"_s);

    click(dialog, u"Cancel"_s);
    // The name typed into the dialog is dropped.
    EXPECT_EQ(storedPostVars(id).constLast(), (PostVar{u"y"_s, u"2"_s}));
    EXPECT_EQ(control<QLineEdit>(editor, "tUrl")->text(), u"http://shop.example/"_s);
    processPendingEvents();
    EXPECT_TRUE(dialog.isNull());
}

TEST_F(PostVarTest, ItsOwnCloseControlClosesWithoutReloadingTheEditor)
{
    control<QLineEdit>(editor, "tUrl")->setText(u"http://not-applied.example/"_s);
    QPointer<newPostVar> dialog = openRow(2);
    ASSERT_NE(dialog, nullptr);

    // Unlike the counters dialog, this one accepts close().
    EXPECT_TRUE(dialog->close());
    processPendingEvents();
    EXPECT_TRUE(dialog.isNull());
    // The typed address survives, where Update and Cancel would have replaced it with the stored
    // one.
    EXPECT_EQ(control<QLineEdit>(editor, "tUrl")->text(), u"http://not-applied.example/"_s);
    EXPECT_EQ(storedPostVars(id).size(), 3);
}

} // namespace
} // namespace sentrel::test
