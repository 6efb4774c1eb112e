// The content dialog: the reference text, Load From Url, OK and Cancel, that
// only its buttons close it, and the difference from the last fetched page.
#include "dialog_fixture.h"

#include "support/http_server.h"
#include "ui/frm_content.h"

#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextCursor>

using namespace Qt::Literals::StringLiterals;

namespace sentrel::test {
namespace {

// Drives the content dialog through its own buttons and key presses, then reads the store to see
// what was kept. The fixture serves one page over HTTP and stores a different text as the site's
// reference, so a test can tell which of the two was saved. Tests that need another stored text or
// a fetched page put it in the store before openContent, which goes through the site editor as a
// user would. The parameterized suites cover OK against Cancel, edits of the text, and the
// difference pane.
const QString reference = u"<html>the reference</html>"_s;
// Line ends and a no-break space that a text box must not change on the way through.
const QString servedPage = u"<html>\r\n<p>now\u00a0served</p>\r\n</html>\r\n"_s;
// Must match the dialog's placeholder exactly, since the load test waits for the content to be
// something other than this text.
const QString loading = u"LOADING: Please Wait ..."_s;

class ContentTest : public DialogTest
{
protected:
    // Checks here use EXPECT because GoogleTest's ASSERT macros return from the function and so
    // cannot be used in a constructor.
    ContentTest()
    {
        EXPECT_TRUE(server.isListening());
        server.setPage(servedPage.toUtf8());
        id = addSite(server.url(u"/page"_s));
        store().updateContentCompare(id, reference);
    }

    // Returns null when the editor did not open, so callers assert on the result before using it.
    // The editor is kept in a member for the test that compares window positions.
    frmContent *openContent()
    {
        editor = openEditor(id);
        if (!editor)
            return nullptr;
        click(editor, u"Content"_s);
        return openedFrom<frmContent>(editor);
    }

    HttpServer server;
    qint16 id = 0;
    site *editor = nullptr;
};

TEST_F(ContentTest, OpensWithTheReferenceAtTheEditorsPosition)
{
    frmContent *dialog = openContent();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), u"Content"_s);
    EXPECT_EQ(dialog->idSite, id);
    EXPECT_EQ(dialog->tContent()->toPlainText(), reference);
    EXPECT_EQ(dialog->pos(), editor->pos());
}

TEST_F(ContentTest, OnlyItsButtonsCloseIt)
{
    // QPointer turns null when the dialog is deleted, which lets the test tell a deleted dialog
    // from a living one without touching freed memory.
    QPointer<frmContent> dialog = openContent();
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(dialog->close());
    // A deletion posted by close() would happen only once events run, so checking earlier could
    // pass too soon.
    processPendingEvents();
    ASSERT_FALSE(dialog.isNull());
    EXPECT_TRUE(dialog->isVisible());
}

class LoadFromUrlTest : public ContentTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(LoadFromUrlTest, ShowsLoadingThenThePageAndStoresItOnlyOnOk)
{
    const bool ok = GetParam();
    QPointer<frmContent> dialog = openContent();
    ASSERT_NE(dialog, nullptr);

    dialog->btnLoad()->click();
    // Read right after the click, before the test waits on events, so the placeholder has to be in
    // place as soon as click() returns.
    EXPECT_EQ(dialog->tContent()->toPlainText(), loading);
    // Waits for any text that is neither the old one nor the placeholder, so a wrongly converted
    // page fails the comparison below with both texts shown instead of timing out.
    ASSERT_TRUE(
        waitUntil([&] { return dialog->content != reference && dialog->content != loading; }));
    // Compares the content member, not the box: QPlainTextEdit's plain text has "\n" line ends and
    // ordinary blanks where the page has "\r\n" and a no-break space.
    EXPECT_EQ(dialog->content, servedPage);
    EXPECT_EQ(server.requestCount(u"/page"_s), 1);
    EXPECT_EQ(store().getContentCompare(id), reference) << "nothing stored yet";

    (ok ? dialog->btnOk() : dialog->btnCancel())->click();
    EXPECT_EQ(store().getContentCompare(id), ok ? servedPage : reference);
    processPendingEvents();
    EXPECT_TRUE(dialog.isNull());
}

INSTANTIATE_TEST_SUITE_P(Then, LoadFromUrlTest, ::testing::Values(false, true),
    [](const auto &info) { return info.param ? "Ok" : "Cancel"; });

// While the page is on its way the box holds only a placeholder: OK cannot
// store it, Cancel stays.
TEST_F(ContentTest, OkIsDisabledWhileLoadFromUrlRuns)
{
    // Holds the answer back for half a second so that the request is still running while the
    // buttons are checked.
    server.setAnswerDelayMs(500);
    QPointer<frmContent> dialog = openContent();
    ASSERT_NE(dialog, nullptr);

    dialog->btnLoad()->click();
    EXPECT_FALSE(dialog->btnOk()->isEnabled());
    EXPECT_TRUE(dialog->btnCancel()->isEnabled());
    // A disabled button ignores the click, so the dialog has to stay open and the stored reference
    // unchanged.
    QTest::mouseClick(dialog->btnOk(), Qt::LeftButton);
    EXPECT_EQ(store().getContentCompare(id), reference);
    ASSERT_FALSE(dialog.isNull());

    ASSERT_TRUE(waitUntil([&] { return dialog->content == servedPage; }));
    EXPECT_TRUE(dialog->btnOk()->isEnabled());
    dialog->btnOk()->click();
    EXPECT_EQ(store().getContentCompare(id), servedPage);
}

// One edit of the box: the text stored beforehand, what is typed, and the exact text expected in
// the store after OK, line ends included.
struct EditCase
{
    const char *name;
    QString stored;
    QString typedAtTheEnd; // after the text, or instead of it when it is erased
    bool eraseFirst;
    QString saved;
};

void PrintTo(const EditCase &c, std::ostream *os)
{
    *os << c.name;
}

class EditedContentTest : public ContentTest, public ::testing::WithParamInterface<EditCase>
{
};

TEST_P(EditedContentTest, OkStoresWhatTheBoxHolds)
{
    const EditCase &c = GetParam();
    // Replaces the fixture's reference before the dialog opens, so the box starts from this case's
    // text.
    store().updateContentCompare(id, c.stored);
    frmContent *dialog = openContent();
    ASSERT_NE(dialog, nullptr);
    QPlainTextEdit *box = dialog->tContent();
    if (c.eraseFirst) {
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Delete);
    } else {
        // Typing goes in at the cursor, so it is moved to the end first: "one\r\ntwo" with "!"
        // typed must be saved as "one\r\ntwo!".
        box->moveCursor(QTextCursor::End);
    }
    QTest::keyClicks(box, c.typedAtTheEnd);

    dialog->btnOk()->click();
    EXPECT_EQ(store().getContentCompare(id), c.saved);
}

// Untouched uses the served page because its "\r\n" and no-break space would be lost if the box's
// plain text were stored as it is.
INSTANTIATE_TEST_SUITE_P(Edits, EditedContentTest,
    ::testing::Values(EditCase{"Emptied", reference, QString(), true, QString()},
        EditCase{"Replaced", reference, u"new text"_s, true, u"new text"_s},
        EditCase{"Untouched", servedPage, QString(), false, servedPage},
        EditCase{"AppendedKeepsCrLf", u"one\r\ntwo"_s, u"!"_s, false, u"one\r\ntwo!"_s},
        EditCase{"AppendedKeepsLf", u"one\ntwo"_s, u"!"_s, false, u"one\ntwo!"_s}));

// The reference is the same three lines in each case; lastFetched is the page recorded against it
// and shown the exact text of the difference pane.
struct DifferenceCase
{
    const char *name;
    QString lastFetched; // empty: never checked
    QString shown;
};

void PrintTo(const DifferenceCase &c, std::ostream *os)
{
    *os << c.name;
}

class DifferenceTest : public ContentTest, public ::testing::WithParamInterface<DifferenceCase>
{
};

TEST_P(DifferenceTest, ShowsLineByLineHowTheLastPageDiffers)
{
    const DifferenceCase &c = GetParam();
    store().updateContentCompare(id, u"line A\r\nline B\r\nline C"_s);
    // Skipping the call for an empty page leaves the site without a fetched page, which is the
    // state NeverChecked needs.
    if (!c.lastFetched.isEmpty())
        store().testSite(id, c.lastFetched, 0, QString());
    frmContent *dialog = openContent();
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->tDifference()->isVisible()) << "out of the way until asked for";

    dialog->btnShowDifference()->click();
    EXPECT_TRUE(dialog->tDifference()->isVisible());
    EXPECT_TRUE(dialog->tDifference()->isReadOnly());
    EXPECT_EQ(dialog->tDifference()->toPlainText(), c.shown);

    // OK after viewing the difference must leave the reference as it was, with its "\r\n" line
    // ends.
    dialog->btnOk()->click();
    EXPECT_EQ(store().getContentCompare(id), u"line A\r\nline B\r\nline C"_s);
}

// Common lines start with two blanks, lines just in the reference with "- " and lines just in the
// fetched page with "+ ". With B changed to X, the removed line comes before the added one.
// LineEndsOnly has no marked line, so a sentence above the text tells it from Equal.
INSTANTIATE_TEST_SUITE_P(Pages, DifferenceTest,
    ::testing::Values(
        DifferenceCase{"NeverChecked", QString(), u"No check has fetched this site's page yet."_s},
        DifferenceCase{"Equal", u"line A\r\nline B\r\nline C"_s,
            u"The page the last check fetched equals this text."_s},
        DifferenceCase{"LineChanged", u"line A\r\nline X\r\nline C"_s,
            u"  line A\n- line B\n+ line X\n  line C"_s},
        DifferenceCase{"LineAdded", u"line A\r\nline B\r\nline C\r\nline D"_s,
            u"  line A\n  line B\n  line C\n+ line D"_s},
        DifferenceCase{"LineEndsOnly", u"line A\nline B\nline C"_s,
            u"The texts differ only in their line ends.\n  line A\n  line B\n  line C"_s}));

TEST_F(ContentTest, TheDifferenceFollowsTheTextAsItIsEdited)
{
    store().updateContentCompare(id, u"one\ntwo"_s);
    store().testSite(id, u"one\ntwo\nthree"_s, 0, QString());
    frmContent *dialog = openContent();
    ASSERT_NE(dialog, nullptr);
    dialog->btnShowDifference()->click();
    EXPECT_EQ(dialog->tDifference()->toPlainText(), u"  one\n  two\n+ three"_s);

    dialog->tContent()->moveCursor(QTextCursor::End);
    // Return and "three" turn "one\ntwo" into "one\ntwo\nthree", the fetched page. The pane must
    // change without a second click on Show Difference.
    QTest::keyClick(dialog->tContent(), Qt::Key_Return);
    QTest::keyClicks(dialog->tContent(), u"three"_s);
    EXPECT_EQ(dialog->tDifference()->toPlainText(),
        u"The page the last check fetched equals this text."_s);
}

} // namespace
} // namespace sentrel::test
