// "Accept This Page" in the content dialog and in the grid's context menu, and
// the one line of the content dialog that says why the last check was up or down.
#include "ui/dialog_fixture.h"

#include "ui/site_editor/accept_page.h"
#include "ui/site_editor/content_dialog.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QTableView>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace Qt::Literals::StringLiterals;

namespace sentrel::test {
namespace {

// Each test seeds the store with a reference, records a check by handing its page text to
// testSite, and then opens the content dialog or the grid's menu to act on what was recorded.
// Results are read back from the message list and from the stored reference, so a test sees both
// what was said and what was saved. The two pages differ only in the time on their second line,
// which makes them unequal under an exact rule and equal once that line is ignored. Answers to a
// question have to be set before the click that asks it.
const QString reference = u"<p>Open</p>\nGenerated at 10:00\n"_s;
const QString fetched = u"<p>Open</p>\nGenerated at 10:05\n"_s;

class AcceptPageTest : public DialogTest
{
protected:
    // The page texts go straight to testSite, so no server has to answer at this address.
    // Googletest builds a new fixture for each test, and every test therefore starts again from
    // the stored reference.
    AcceptPageTest()
    {
        id = addSite(u"http://127.0.0.1:1/page"_s);
        store().updateContentCompare(id, reference);
    }

    void setRule(const CompareRule &rule)
    {
        // Works on a copy of the whole stored site, so saving it changes the rule and leaves the
        // other fields as they were. The dereference needs an id that exists in the store, which
        // the constructor provides.
        Site site = *store().site(id);
        site.compare = rule;
        store().saveSite(site);
    }

    frmContent *openContent()
    {
        site *editor = openEditor(id);
        // A null goes back to the caller, whose ASSERT_NE then ends the test with a message
        // instead of a crash in the click.
        if (!editor)
            return nullptr;
        click(editor, u"Content"_s);
        return openedFrom<frmContent>(editor);
    }

    qint16 id = 0;
};

struct AnswerCase
{
    const char *name;
    bool yes;
};

// Googletest finds this overload by argument lookup and prints the case's name in a failure;
// without it the struct would be shown as raw bytes.
void PrintTo(const AnswerCase &c, std::ostream *os)
{
    *os << c.name;
}

// AcceptPageTest is a plain fixture, so the parameter comes in through WithParamInterface, which
// supplies GetParam.
class AcceptAnswerTest : public AcceptPageTest, public ::testing::WithParamInterface<AnswerCase>
{
};

TEST_P(AcceptAnswerTest, MakesTheLastPageTheReferenceOnlyAfterYes)
{
    const bool yes = GetParam().yes;
    store().testSite(id, fetched, 0, QString(), 200);
    frmContent *dialog = openContent();
    ASSERT_NE(dialog, nullptr);
    // Set before the click because the question is asked and answered inside it: the expectation
    // right after the click already finds it in messages().
    MessageBox::setNextAnswers({yes});

    control<QPushButton>(dialog, "btnAccept")->click();

    EXPECT_EQ(messages(), QStringList{acceptPageQuestion()});
    EXPECT_EQ(store().getContentCompare(id), yes ? fetched : reference);
    EXPECT_EQ(
        control<QPlainTextEdit>(dialog, "tContent")->toPlainText(), yes ? fetched : reference);
    // Neither answer closes the dialog; after Yes its text box shows the accepted page, after No
    // still the old reference.
    EXPECT_TRUE(dialog->isVisible());
    // The next check of the same page is up.
    EXPECT_EQ(store().testSite(id, fetched, 0, QString(), 200).up, yes);
}

INSTANTIATE_TEST_SUITE_P(Answers, AcceptAnswerTest,
    ::testing::Values(AnswerCase{"Yes", true}, AnswerCase{"No", false}),
    [](const auto &info) { return std::string(info.param.name); });

struct NoPageCase
{
    const char *name;
    QString runtime; // empty: never checked
    QString message;
};

void PrintTo(const NoPageCase &c, std::ostream *os)
{
    *os << c.name;
}

class NoPageTest : public AcceptPageTest, public ::testing::WithParamInterface<NoPageCase>
{
};

TEST_P(NoPageTest, SaysSoAndAsksNothing)
{
    const NoPageCase &c = GetParam();
    // An empty runtime records no check at all. Otherwise mid(3) cuts the leading "11:", so
    // "11:Connection refused" is recorded with the message "Connection refused", a nonzero code
    // and HTTP status 0.
    if (!c.runtime.isEmpty())
        store().testSite(id, c.runtime, 7, c.runtime.mid(3), 0);
    frmContent *dialog = openContent();
    ASSERT_NE(dialog, nullptr);

    control<QPushButton>(dialog, "btnAccept")->click();

    // The whole list is compared, so a question asked in addition to this message would fail the
    // test too.
    EXPECT_EQ(messages(), QStringList{c.message});
    EXPECT_EQ(store().getContentCompare(id), reference);
}

INSTANTIATE_TEST_SUITE_P(Pages, NoPageTest,
    ::testing::Values(
        NoPageCase{"NeverChecked", QString(), u"No check has fetched this site's page yet."_s},
        NoPageCase{"LastCheckFailed", u"11:Connection refused"_s,
            u"The last check of this site got no page to accept."_s}),
    [](const auto &info) { return std::string(info.param.name); });

struct VerdictCase
{
    const char *name;
    CompareRule rule;
    int httpStatus;
    QString verdict;
};

void PrintTo(const VerdictCase &c, std::ostream *os)
{
    *os << c.name;
}

class VerdictLineTest : public AcceptPageTest, public ::testing::WithParamInterface<VerdictCase>
{
};

TEST_P(VerdictLineTest, SaysWhyTheLastCheckWasUpOrDown)
{
    const VerdictCase &c = GetParam();
    // The rule is saved before the check is recorded and the dialog opened, so both work with the
    // same rule.
    setRule(c.rule);
    store().testSite(id, fetched, 0, QString(), c.httpStatus);
    frmContent *dialog = openContent();
    ASSERT_NE(dialog, nullptr);
    control<QPushButton>(dialog, "btnShowDifference")->click();
    EXPECT_EQ(control<QLabel>(dialog, "lblVerdict")->text(), c.verdict);
}

// All cases check the same fetched page against the same reference. Exact trips over 10:00 against
// 10:05, while the Ignore pattern takes out that line and leaves "<p>Open</p>" on both sides.
// "Closed" does not occur in the page, and the Status case is down through its 500 alone.
INSTANTIATE_TEST_SUITE_P(Modes, VerdictLineTest,
    ::testing::Values(VerdictCase{"Exact", {}, 200, u"Down: content differs"_s},
        VerdictCase{"Ignore", {CompareMode::Ignore, u"^Generated at .*$"_s, false}, 200,
            u"Up: the page equals the reference text outside the ignored parts"_s},
        VerdictCase{"Contains", {CompareMode::Contains, u"Closed"_s, false}, 200,
            u"Down: pattern not found: Closed"_s},
        VerdictCase{"Status500", {CompareMode::Status, QString(), false}, 500,
            u"Down: the server answered with another status"_s}),
    [](const auto &info) { return std::string(info.param.name); });

struct MenuCase
{
    const char *name;
    QContextMenuEvent::Reason reason;
};

void PrintTo(const MenuCase &c, std::ostream *os)
{
    *os << c.name;
}

class GridMenuTest : public AcceptPageTest, public ::testing::WithParamInterface<MenuCase>
{
};

// By the mouse on the row pressed; from the keyboard on the current row.
TEST_P(GridMenuTest, AcceptsThePageOfItsRow)
{
    const qint16 other = addSite(u"http://127.0.0.1:1/other"_s);
    store().updateContentCompare(other, u"other reference"_s);
    store().testSite(id, fetched, 0, QString(), 200);
    store().testSite(other, u"other page"_s, 0, QString(), 200);
    window->show();
    window->init();
    auto *grid = control<QTableView>(window, "grid1");
    // The current row is 1 while the point of the event lies in row 0, so the two reasons must
    // pick different sites. If both named the same row, a mix-up of mouse and keyboard would go
    // unnoticed.
    grid->setCurrentIndex(grid->model()->index(1, 1));
    const QPoint at = grid->visualRect(grid->model()->index(0, 1)).center();
    QContextMenuEvent request(GetParam().reason, at, grid->viewport()->mapToGlobal(at));
    // sendEvent returns only after the event has been handled, so the menu can be looked up on the
    // next line without waiting.
    QCoreApplication::sendEvent(grid->viewport(), &request);
    auto *menu = grid->findChild<QMenu *>(u"siteMenu"_s);
    ASSERT_NE(menu, nullptr);
    auto *accept = menu->findChild<QAction *>(u"actAcceptPage"_s);
    ASSERT_NE(accept, nullptr);
    EXPECT_EQ(accept->text(), u"Accept This Page"_s);
    MessageBox::setNextAnswers({true});

    accept->trigger();

    const bool byMouse = GetParam().reason == QContextMenuEvent::Mouse;
    EXPECT_EQ(messages(), QStringList{acceptPageQuestion()});
    // By mouse, row 0 is meant and the first site takes its fetched page; by keyboard, row 1 is
    // meant and the other site takes "other page". The site not meant must keep its reference in
    // both cases.
    EXPECT_EQ(store().getContentCompare(id), byMouse ? fetched : reference);
    EXPECT_EQ(store().getContentCompare(other), byMouse ? u"other reference"_s : u"other page"_s);
    // Triggering the action from code is not a click in the menu and does not close it, so the
    // test does.
    menu->close();
}

INSTANTIATE_TEST_SUITE_P(Reasons, GridMenuTest,
    ::testing::Values(MenuCase{"Mouse", QContextMenuEvent::Mouse},
        MenuCase{"Keyboard", QContextMenuEvent::Keyboard}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace sentrel::test
