// The content dialog: the reference text, Load From Url, OK and Cancel, that
// only its buttons close it, and the difference from the last fetched page.
#include "ui/dialog_fixture.h"

#include "engine/check_engine.h"
#include "support/http_server.h"
#include "ui/site_editor/content_dialog.h"

#include <QGroupBox>
#include <QLabel>

#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextCursor>

using namespace Qt::Literals::StringLiterals;

namespace sentrel::test {
namespace {

// The fixture runs a local HTTP server and a site pointing at it, so a page can reach the dialog
// in two ways: Load From Url fetches it into the text box, and a recorded check supplies it for
// the difference. Tests prepare the store first, open the dialog through the site editor, work its
// controls, and compare the box with what is stored. The two are compared separately because a
// text box changes line ends and no-break spaces, while the stored text must keep them. Nothing
// reaches the store before OK is clicked.
const QString reference = u"<html>the reference</html>"_s;
// Line ends and a no-break space that a text box must not change on the way through.
const QString servedPage = u"<html>\r\n<p>now\u00a0served</p>\r\n</html>\r\n"_s;
// Tests wait for the box to differ from this text, so it must match the dialog's placeholder
// exactly.
const QString loading = u"LOADING: Please Wait ..."_s;

// A text as a text box shows it (its lines, without their line ends).
QString asShown(const QString &text)
{
    // A real text box does the conversion, so the tests need not copy Qt's rules: "\r\n" comes
    // back as "\n" and a no-break space as a plain space.
    QPlainTextEdit box;
    box.setPlainText(text);
    return box.toPlainText();
}

class ContentTest : public DialogTest
{
protected:
    // EXPECT is used because googletest's ASSERT macros return from the function, which a
    // constructor does not allow. The server needs its page and port before the site is added, as
    // the address is built from them.
    ContentTest()
    {
        EXPECT_TRUE(server.isListening());
        server.setPage(servedPage.toUtf8());
        id = addSite(server.url(u"/page"_s));
        store().updateContentCompare(id, reference);
    }

    frmContent *openContent()
    {
        // Kept in a member as well, so that a test can compare the dialog with the editor it came
        // from.
        editor = openEditor(id);
        if (!editor)
            return nullptr;
        click(editor, u"Content"_s);
        return openedFrom<frmContent>(editor);
    }

    // Opens the dialog on a reference and a last fetched page, the difference shown.
    frmContent *openDifference(const QString &stored, const QString &lastFetched)
    {
        // Both texts are stored before the dialog opens, so its first difference is already made
        // from them.
        store().updateContentCompare(id, stored);
        store().testSite(id, lastFetched, 0, QString());
        frmContent *dialog = openContent();
        if (dialog)
            control<QPushButton>(dialog, "btnShowDifference")->click();
        return dialog;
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
    EXPECT_EQ(control<QPlainTextEdit>(dialog, "tContent")->toPlainText(), reference);
    // The dialog is expected to open exactly over the editor, with both top left corners on the
    // same point.
    EXPECT_EQ(dialog->pos(), editor->pos());
}

// The frame of the buttons, "Url:", names the address the page comes from.
TEST_F(ContentTest, TheUrlFrameShowsTheAddress)
{
    frmContent *dialog = openContent();
    ASSERT_NE(dialog, nullptr);
    const QLabel *url = named<QLabel>(dialog, "lblUrl");
    ASSERT_NE(url, nullptr);
    EXPECT_EQ(url->text(), server.url(u"/page"_s));
    EXPECT_TRUE(url->isVisible());
    // The label must lie directly in the group box, while isAncestorOf below accepts the button at
    // any depth inside it.
    const auto *frame = qobject_cast<const QGroupBox *>(url->parentWidget());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->title(), u"Url: "_s);
    EXPECT_TRUE(frame->isAncestorOf(control<QPushButton>(dialog, "btnLoad")));
}

// A check made while the dialog is open brings its page into the difference,
// and its verdict.
TEST_F(ContentTest, TheDifferenceFollowsACheckMadeWhileItIsOpen)
{
    frmContent *dialog = openDifference(u"line A\r\nline B"_s, u"line A\r\nline B"_s);
    ASSERT_NE(dialog, nullptr);
    const QPlainTextEdit *difference = control<QPlainTextEdit>(dialog, "tDifference");
    // Starting from equal texts makes sure that a difference seen later comes from the check made
    // in between.
    ASSERT_EQ(difference->toPlainText(), u"The page the last check fetched equals this text."_s);

    server.setPage("line A\r\nline C");
    // The spy is created before the pass starts, so a passFinished sent early cannot be missed.
    QSignalSpy passes(&window->engine(), &CheckEngine::passFinished);
    window->engine().startChecking(); // a pass over every active site
    ASSERT_TRUE(passes.wait(waitMs));
    // Checking is stopped before the results are read, so no further pass can add a request or
    // change the page. The pending events are then handled to let the open dialog take up the new
    // result.
    window->engine().stopChecking();
    processPendingEvents();

    EXPECT_EQ(server.requestCount(u"/page"_s), 1);
    // "line A" stands in both texts and stays unmarked; "line B" is only in the reference and
    // "line C" only in the page just fetched.
    EXPECT_EQ(difference->toPlainText(), u"  line A\n- line B\n+ line C"_s);
    EXPECT_EQ(store().getContentCompare(id), u"line A\r\nline B"_s) << "nothing stored";
}

TEST_F(ContentTest, OnlyItsButtonsCloseIt)
{
    // QPointer turns null when the dialog is deleted, so the test can tell a dialog that was
    // destroyed from one that is merely hidden.
    QPointer<frmContent> dialog = openContent();
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    // close() returns false when the widget refuses the close event. The events are handled
    // afterwards so that a delayed deletion would show up too.
    EXPECT_FALSE(dialog->close());
    processPendingEvents();
    ASSERT_FALSE(dialog.isNull());
    EXPECT_TRUE(dialog->isVisible());
}

class LoadFromUrlTest : public ContentTest, public ::testing::WithParamInterface<bool>
{
};

// The parameter is the button that ends the dialog: true for OK, false for Cancel. The steps up to
// there are the same, which shows that loading alone stores nothing.
TEST_P(LoadFromUrlTest, ShowsLoadingThenThePageAndStoresItOnlyOnOk)
{
    const bool ok = GetParam();
    QPointer<frmContent> dialog = openContent();
    ASSERT_NE(dialog, nullptr);

    control<QPushButton>(dialog, "btnLoad")->click();
    // Read right after the click, before the event loop runs again, so the answer cannot have
    // replaced the placeholder yet.
    EXPECT_EQ(control<QPlainTextEdit>(dialog, "tContent")->toPlainText(), loading);
    QPlainTextEdit *box = control<QPlainTextEdit>(dialog, "tContent");
    ASSERT_TRUE(waitUntil([&] { return box->toPlainText() != loading; }));
    EXPECT_EQ(box->toPlainText(), asShown(servedPage));
    EXPECT_EQ(server.requestCount(u"/page"_s), 1);
    EXPECT_EQ(store().getContentCompare(id), reference) << "nothing stored yet";

    (ok ? control<QPushButton>(dialog, "btnOk") : control<QPushButton>(dialog, "btnCancel"))
        ->click();
    // The box shows plain line feeds and a plain space, yet OK must store servedPage itself, with
    // its "\r\n" and its no-break space.
    EXPECT_EQ(store().getContentCompare(id), ok ? servedPage : reference);
    // The dialog is deleted through the event loop, so the pointer is null only after pending
    // events have been handled.
    processPendingEvents();
    EXPECT_TRUE(dialog.isNull());
}

INSTANTIATE_TEST_SUITE_P(Then, LoadFromUrlTest, ::testing::Values(false, true),
    [](const auto &info) { return info.param ? "Ok" : "Cancel"; });

// While the page is on its way the box holds only a placeholder: OK cannot
// store it, Cancel stays.
TEST_F(ContentTest, OkIsDisabledWhileLoadFromUrlRuns)
{
    // The delayed answer keeps the dialog in its loading state while the buttons are examined;
    // with an instant answer these checks would depend on timing.
    server.setAnswerDelayMs(500);
    QPointer<frmContent> dialog = openContent();
    ASSERT_NE(dialog, nullptr);

    control<QPushButton>(dialog, "btnLoad")->click();
    EXPECT_FALSE(control<QPushButton>(dialog, "btnOk")->isEnabled());
    EXPECT_FALSE(control<QPushButton>(dialog, "btnAccept")->isEnabled());
    EXPECT_TRUE(control<QPushButton>(dialog, "btnCancel")->isEnabled());
    // A mouse click on the disabled button must do nothing: the reference stays, the placeholder
    // is not stored and the dialog is not closed.
    QTest::mouseClick(control<QPushButton>(dialog, "btnOk"), Qt::LeftButton);
    EXPECT_EQ(store().getContentCompare(id), reference);
    ASSERT_FALSE(dialog.isNull());

    // Waits for the page itself and not just for the placeholder to go, so an error text in the
    // box would not pass.
    ASSERT_TRUE(waitUntil([&] {
        return control<QPlainTextEdit>(dialog, "tContent")->toPlainText() == asShown(servedPage);
    }));
    EXPECT_TRUE(control<QPushButton>(dialog, "btnOk")->isEnabled());
    EXPECT_TRUE(control<QPushButton>(dialog, "btnAccept")->isEnabled());
    control<QPushButton>(dialog, "btnOk")->click();
    EXPECT_EQ(store().getContentCompare(id), servedPage);
}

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
    store().updateContentCompare(id, c.stored);
    frmContent *dialog = openContent();
    ASSERT_NE(dialog, nullptr);
    QPlainTextEdit *box = control<QPlainTextEdit>(dialog, "tContent");
    // With everything selected, one Delete empties the box. Otherwise the cursor goes to the end
    // first, since typing would else start at the beginning of the text.
    if (c.eraseFirst) {
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Delete);
    } else {
        box->moveCursor(QTextCursor::End);
    }
    // An empty string sends no keys, so the Emptied case keeps an empty box and the Untouched case
    // an unchanged one.
    QTest::keyClicks(box, c.typedAtTheEnd);

    control<QPushButton>(dialog, "btnOk")->click();
    EXPECT_EQ(store().getContentCompare(id), c.saved);
}

// In AppendedKeepsCrLf the box holds "one\ntwo!" after typing, but "one\r\ntwo!" must be stored,
// so the line ends come from the old text. The Lf case guards against adding "\r" where there was
// none. Emptied expects an empty reference, not the old one.
INSTANTIATE_TEST_SUITE_P(Edits, EditedContentTest,
    ::testing::Values(EditCase{"Emptied", reference, QString(), true, QString()},
        EditCase{"Replaced", reference, u"new text"_s, true, u"new text"_s},
        EditCase{"Untouched", servedPage, QString(), false, servedPage},
        EditCase{"AppendedKeepsCrLf", u"one\r\ntwo"_s, u"!"_s, false, u"one\r\ntwo!"_s},
        EditCase{"AppendedKeepsLf", u"one\ntwo"_s, u"!"_s, false, u"one\ntwo!"_s}));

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
    // With no page the site is left without any check, which is the state the first case needs.
    if (!c.lastFetched.isEmpty())
        store().testSite(id, c.lastFetched, 0, QString());
    frmContent *dialog = openContent();
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(control<QPlainTextEdit>(dialog, "tDifference")->isVisible())
        << "out of the way until asked for";

    control<QPushButton>(dialog, "btnShowDifference")->click();
    EXPECT_TRUE(control<QPlainTextEdit>(dialog, "tDifference")->isVisible());
    EXPECT_TRUE(control<QPlainTextEdit>(dialog, "tDifference")->isReadOnly());
    EXPECT_EQ(control<QPlainTextEdit>(dialog, "tDifference")->toPlainText(), c.shown);

    control<QPushButton>(dialog, "btnOk")->click();
    // Looking at the difference is not an edit, so OK must store the reference with its "\r\n"
    // unchanged.
    EXPECT_EQ(store().getContentCompare(id), u"line A\r\nline B\r\nline C"_s);
}

// A changed line appears as the old line followed by the new one. LineEndsOnly has equal lines but
// unequal texts: it is not reported as equal, and a note stands above the unmarked lines because
// they alone would show no reason.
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
    frmContent *dialog = openDifference(u"one\ntwo"_s, u"one\ntwo\nthree"_s);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(
        control<QPlainTextEdit>(dialog, "tDifference")->toPlainText(), u"  one\n  two\n+ three"_s);

    // Return starts a third line and the typed word fills it, making "one\ntwo\nthree". The page's
    // extra line is then no longer extra, and the difference must say so without another click on
    // the button.
    control<QPlainTextEdit>(dialog, "tContent")->moveCursor(QTextCursor::End);
    QTest::keyClick(control<QPlainTextEdit>(dialog, "tContent"), Qt::Key_Return);
    QTest::keyClicks(control<QPlainTextEdit>(dialog, "tContent"), u"three"_s);
    EXPECT_EQ(control<QPlainTextEdit>(dialog, "tDifference")->toPlainText(),
        u"The page the last check fetched equals this text."_s);
}

} // namespace
} // namespace sentrel::test
