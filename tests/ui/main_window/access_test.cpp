// The main window without a mouse and for a screen reader: the shortcuts, Tab
// through the picture buttons and links with Space and Return, the keys of the
// site grid, the accessible names and descriptions, the text colour of the
// rows, and window titles without the application's name added.
#include "ui/main_window/main_window_fixture.h"

#include "base/product_site.h"
#include "support/named_widget.h"
#include "ui/main_window/picture_button.h"
#include "ui/main_window/report_dialog.h"
#include "ui/setup/setup_dialog.h"
#include "ui/site_editor/site_editor.h"
#include "ui/startup.h"

#include <QAccessible>
#include <QGuiApplication>
#include <QImage>
#include <QKeySequence>
#include <QtMath>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace sentrel::test {
namespace {

QWidget *focused()
{
    return QApplication::focusWidget();
}

// Gives a placeholder when nothing has the focus, so a lost focus fails a comparison with a
// readable name instead of crashing.
QString focusedName()
{
    return focused() ? focused()->objectName() : u"<none>"_s;
}

// The interface belongs to Qt's accessibility cache, so callers must not delete it. A null object
// gives null.
QAccessibleInterface *accessibleOf(QObject *object)
{
    return object ? QAccessible::queryAccessibleInterface(object) : nullptr;
}

// The window shown and active, as the desktop gives it to the user.
class KeyboardTest : public MasterTest
{
protected:
    void openActive()
    {
        openShown();
        activate();
    }

    // Activation comes from the window system and may arrive later, so this waits for it. It also
    // brings the main window back to the front after an editor has taken over. A failed assertion
    // leaves only this helper; the test itself goes on, marked as failed.
    void activate()
    {
        window->activateWindow();
        ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == window.get(); }));
    }

    // A missing control is recorded as a failure but null is still returned, so a caller that
    // needs the pointer should assert on it.
    template <typename T = QWidget> T *control(const char *name) const
    {
        T *found = named<T>(window.get(), name);
        EXPECT_NE(found, nullptr) << "no control " << name;
        return found;
    }

    // Tabs from the logo until the control has the focus; false when it never does.
    bool tabTo(const char *name)
    {
        // A fixed starting point makes the path the same wherever the focus was before. Asking for
        // the logo itself succeeds without a single Tab.
        control<QWidget>("imgLogoSmall")->setFocus(Qt::TabFocusReason);
        QStringList visited{focusedName()};
        // The window's Tab ring has eight stops, so ten presses go past a full round and the loop
        // still ends when the control cannot be reached.
        for (int i = 0; i < 10 && focusedName() != QLatin1String(name); ++i) {
            // The key goes to whatever has the focus now, since each Tab moves it on.
            QTest::keyClick(focused(), Qt::Key_Tab);
            visited << focusedName();
        }
        if (focusedName() == QLatin1String(name))
            return true;
        // Lists the whole path, so the failure shows where the focus went instead.
        ADD_FAILURE() << "Tab went " << visited.join(u", "_s).toStdString();
        return false;
    }

    int siteCount() { return static_cast<int>(window->store().sites().size()); }
    // A page of the product site, as the links open it.
    QUrl productSiteUrl(const QString &path) const
    {
        // The root is looked up from the test's program directory, so the expected address follows
        // the same setting rather than a fixed host.
        return QUrl(productSiteRoot(dir.path()) + path);
    }
    // Runs posted events first, so an editor that is still opening is shown and one already closed
    // is gone before the check.
    bool editorOpenOn(qint16 id)
    {
        processPendingEvents();
        return siteEditor() && siteEditor()->isVisible() && siteEditor()->idSite() == id;
    }
};

TEST_F(KeyboardTest, TabVisitsTheButtonsTheLinksAndTheGridInTheirRowOrder)
{
    addSite(u"http://one.example/"_s);
    openActive();
    // Checked before the focus is moved by hand, or it would say nothing about the opening focus.
    EXPECT_EQ(focusedName(), u"grid1"_s) << "the window opens on the grid";
    control<QWidget>("imgLogoSmall")->setFocus(Qt::TabFocusReason);
    QStringList visited;
    // Eight Tabs starting from the logo must end on the logo again, which proves both the order
    // and that no other control takes a Tab stop.
    for (int i = 0; i < 8; ++i) {
        QTest::keyClick(focused(), Qt::Key_Tab);
        visited << focusedName();
    }
    EXPECT_EQ(visited,
        (QStringList{u"imgStart"_s, u"imgStop"_s, u"imgNew"_s, u"imgSetup"_s, u"lblReportLink"_s,
            u"lblOnlineHelp"_s, u"grid1"_s, u"imgLogoSmall"_s}));
}

// What running a control must bring about. Each value has its own branch in the switch of
// RunsTheControlWithTheFocus, so a new one needs a branch there too.
enum class Effect { Start, Stop, New, Setup, Help, Home, Report };

struct PressKeyCase
{
    const char *control;
    Qt::Key key;
    Effect effect;
};

// GoogleTest finds this by the argument's type and uses it to describe a failing case.
void PrintTo(const PressKeyCase &c, std::ostream *os)
{
    *os << c.control << (c.key == Qt::Key_Space ? "Space" : "Return");
}

class PressKeyTest : public KeyboardTest, public ::testing::WithParamInterface<PressKeyCase>
{
};

// Each picture button and link shows that it has the focus, and Space (on its
// release, the pressed picture showing while it is down) or Return runs it.
TEST_P(PressKeyTest, RunsTheControlWithTheFocus)
{
    const PressKeyCase &c = GetParam();
    openActive();
    QWidget *target = control<QWidget>(c.control);
    ASSERT_NE(target, nullptr);
    // Parks the focus on the grid, so the picture taken next shows the control without it. The
    // same control is taken again after Tab reaches it, and the two must differ.
    control<QTableView>("grid1")->setFocus(Qt::TabFocusReason);
    const QImage unfocused = target->grab().toImage();
    ASSERT_TRUE(tabTo(c.control));
    EXPECT_NE(target->grab().toImage(), unfocused) << "the focus does not show";

    // Null for a control that is not a PictureButton; the checks of the pressed picture are
    // skipped for it.
    auto *picture = qobject_cast<PictureButton *>(target);
    if (c.key == Qt::Key_Space) {
        QTest::keyPress(target, Qt::Key_Space);
        if (picture) {
            EXPECT_TRUE(picture->isPressedPictureShown());
        }
        // Space must act on the release only: with imgNew, running on the press would already have
        // added a site here.
        EXPECT_EQ(siteCount(), 0) << "ran before the key went up";
        QTest::keyRelease(target, Qt::Key_Space);
    } else {
        QTest::keyClick(target, c.key);
    }
    // Whichever key was used, the button must not be left looking pressed.
    if (picture) {
        EXPECT_FALSE(picture->isPressedPictureShown());
    }
    // Windows opened by the command may need posted events before they are visible.
    processPendingEvents();

    const QUrl help = QUrl(productSiteUrl(u"/coding/sentrel/docs.htm"_s));
    switch (c.effect) {
    case Effect::Start:
        EXPECT_TRUE(window->engine().isRunning());
        break;
    case Effect::Stop:
        // Monitoring was not started here, so the evidence is the status line, which read "Ready
        // ..." when the window opened.
        EXPECT_EQ(status(), u"Stopped."_s);
        break;
    case Effect::New:
        EXPECT_EQ(siteCount(), 1);
        EXPECT_NE(siteEditor(), nullptr);
        break;
    case Effect::Setup:
        // An assertion rather than an expectation, since the next line dereferences the dialog.
        ASSERT_NE(setupDialog(), nullptr);
        EXPECT_TRUE(setupDialog()->isVisible());
        break;
    case Effect::Help:
        // Comparing the whole list also proves that the address was opened exactly once.
        EXPECT_EQ(system.urls, QList<QUrl>{help});
        break;
    case Effect::Report:
        ASSERT_NE(newestWindow<frmReport>(window.get()), nullptr);
        EXPECT_TRUE(newestWindow<frmReport>(window.get())->isVisible());
        break;
    case Effect::Home:
        EXPECT_EQ(system.urls, QList<QUrl>{QUrl(productSiteUrl(u"/coding"_s))});
        break;
    }
}

// Seven controls with two keys each, fourteen cases in all.
INSTANTIATE_TEST_SUITE_P(Controls, PressKeyTest,
    ::testing::Values(PressKeyCase{"imgStart", Qt::Key_Space, Effect::Start},
        PressKeyCase{"imgStart", Qt::Key_Return, Effect::Start},
        PressKeyCase{"imgStop", Qt::Key_Space, Effect::Stop},
        PressKeyCase{"imgStop", Qt::Key_Return, Effect::Stop},
        PressKeyCase{"imgNew", Qt::Key_Space, Effect::New},
        PressKeyCase{"imgNew", Qt::Key_Enter, Effect::New},
        PressKeyCase{"imgSetup", Qt::Key_Space, Effect::Setup},
        PressKeyCase{"imgSetup", Qt::Key_Return, Effect::Setup},
        PressKeyCase{"lblOnlineHelp", Qt::Key_Space, Effect::Help},
        PressKeyCase{"lblOnlineHelp", Qt::Key_Return, Effect::Help},
        PressKeyCase{"lblReportLink", Qt::Key_Space, Effect::Report},
        PressKeyCase{"lblReportLink", Qt::Key_Return, Effect::Report},
        PressKeyCase{"imgLogoSmall", Qt::Key_Space, Effect::Home},
        PressKeyCase{"imgLogoSmall", Qt::Key_Return, Effect::Home}),
    [](const auto &info) {
        // Test names may hold only letters, digits and underscores and must be unique in the
        // suite. The control joined with the key gives both, as in "imgStartSpace".
        return std::string(info.param.control)
            + (info.param.key == Qt::Key_Space ? "Space" : "Return");
    });

// The focus leaving a picture button while Space is down runs nothing.
TEST_F(KeyboardTest, SpaceLetGoElsewhereRunsNothing)
{
    openActive();
    ASSERT_TRUE(tabTo("imgNew"));
    auto *button = control<PictureButton>("imgNew");
    QTest::keyPress(button, Qt::Key_Space);
    ASSERT_TRUE(button->isPressedPictureShown());
    // Moves the focus to imgSetup, the next stop, while Space is still down. The button must drop
    // its pressed picture at this point, not wait for a release it will never get.
    QTest::keyClick(button, Qt::Key_Tab);
    EXPECT_FALSE(button->isPressedPictureShown());
    // The release arrives at the newly focused control, which saw no press, as it would from a
    // real keyboard.
    QTest::keyRelease(focused(), Qt::Key_Space);
    processPendingEvents();
    EXPECT_EQ(siteCount(), 0);
}

// The name does more than label the case: the test compares it to choose the preparation and the
// expected result. A new case therefore needs a branch in the test, or only its tooltip is
// checked.
struct ShortcutCase
{
    const char *name;
    QKeyCombination keys;
    const char *shownBy; // the control whose tooltip names the keys, or null
};

void PrintTo(const ShortcutCase &c, std::ostream *os)
{
    *os << c.name;
}

class ShortcutTest : public KeyboardTest, public ::testing::WithParamInterface<ShortcutCase>
{
};

TEST_P(ShortcutTest, RunsItsCommandAndItsButtonSaysSo)
{
    const ShortcutCase &c = GetParam();
    const QString name = QLatin1String(c.name);
    openActive();
    if (c.shownBy) {
        // Written the way the platform writes shortcuts, so the comparison holds where the
        // modifier names differ.
        const QString keys = QKeySequence(c.keys).toString(QKeySequence::NativeText);
        EXPECT_TRUE(control<QWidget>(c.shownBy)->toolTip().contains(keys))
            << control<QWidget>(c.shownBy)->toolTip().toStdString() << " lacks "
            << keys.toStdString();
    }
    // Stop needs something to stop. Starting with F5 first makes the later check that the engine
    // no longer runs mean something.
    if (name == u"Stop") {
        QTest::keyClick(window.get(), Qt::Key_F5);
        ASSERT_TRUE(window->engine().isRunning());
    }

    // Sent to the window rather than to a button, so only the shortcut can run the command, not
    // the focus.
    QTest::keyClick(window.get(), c.keys.key(), c.keys.keyboardModifiers());
    processPendingEvents();

    if (name == u"New") {
        EXPECT_EQ(siteCount(), 1);
        EXPECT_NE(siteEditor(), nullptr);
    } else if (name == u"Start") {
        EXPECT_TRUE(window->engine().isRunning());
    } else if (name == u"Stop") {
        EXPECT_FALSE(window->engine().isRunning());
        EXPECT_EQ(status(), u"Stopped."_s);
    } else if (name == u"Setup") {
        ASSERT_NE(setupDialog(), nullptr);
        EXPECT_TRUE(setupDialog()->isVisible());
    } else if (name == u"Help") {
        EXPECT_EQ(system.urls, QList<QUrl>{QUrl(productSiteUrl(u"/coding/sentrel/docs.htm"_s))});
    } else if (name == u"Report") {
        ASSERT_NE(newestWindow<frmReport>(window.get()), nullptr);
        EXPECT_TRUE(newestWindow<frmReport>(window.get())->isVisible());
    } else if (name == u"Quit") {
        // The window going away is what shows that Quit ran.
        EXPECT_FALSE(window->isVisible());
    }
}

// The names must match the strings compared in the test exactly. Quit has no control of its own in
// the window, hence the null.
INSTANTIATE_TEST_SUITE_P(Keys, ShortcutTest,
    ::testing::Values(ShortcutCase{"New", Qt::CTRL | Qt::Key_N, "imgNew"},
        ShortcutCase{"Start", QKeyCombination(Qt::Key_F5), "imgStart"},
        ShortcutCase{"Stop", Qt::SHIFT | Qt::Key_F5, "imgStop"},
        ShortcutCase{"Setup", Qt::CTRL | Qt::Key_Comma, "imgSetup"},
        ShortcutCase{"Help", QKeyCombination(Qt::Key_F1), "lblOnlineHelp"},
        ShortcutCase{"Quit", Qt::CTRL | Qt::Key_Q, nullptr},
        ShortcutCase{"Report", Qt::CTRL | Qt::SHIFT | Qt::Key_R, "lblReportLink"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(KeyboardTest, ReturnOnAGridRowOpensThatSite)
{
    addSite(u"http://one.example/"_s);
    const qint16 second = addSite(u"http://two.example/"_s);
    openActive();
    ASSERT_TRUE(tabTo("grid1"));
    // The grid starts on its first row, so one Down reaches row 1, which holds the second site.
    QTest::keyClick(focused(), Qt::Key_Down);
    EXPECT_EQ(grid().currentIndex().row(), 1);
    QTest::keyClick(focused(), Qt::Key_Return);
    EXPECT_TRUE(editorOpenOn(second));

    // Back in the window the grid keeps its row for the next key.
    siteEditor()->close();
    processPendingEvents();
    EXPECT_EQ(grid().currentIndex().row(), 1);
}

// The parameter is the answer given to the question: true for Yes, false for No.
class GridDeleteTest : public KeyboardTest, public ::testing::WithParamInterface<bool>
{
};

// Delete asks the site editor's question and deletes only on Yes.
TEST_P(GridDeleteTest, DeleteOnARowAsksFirst)
{
    const bool yes = GetParam();
    const qint16 first = addSite(u"http://one.example/"_s);
    const qint16 second = addSite(u"http://two.example/"_s);
    openActive();
    ASSERT_TRUE(tabTo("grid1"));
    // Picks the second and last row. Removing the last row is the case where the grid has to find
    // another current row.
    QTest::keyClick(focused(), Qt::Key_Down);
    // Prepared before the key, because the question comes up while the key is handled and needs
    // its answer ready.
    MessageBox::setNextAnswers({yes});
    QTest::keyClick(focused(), Qt::Key_Delete);
    processPendingEvents();

    // Exactly one question, with this wording, whichever answer follows.
    EXPECT_EQ(MessageBox::shownTexts(), QStringList{u"Do You Want To Delete This Site?"_s});
    // With Yes the second site is gone and one row is left; with No both sites and both rows
    // remain. The first site must survive either way.
    EXPECT_EQ(window->store().site(second).has_value(), !yes);
    EXPECT_TRUE(window->store().site(first).has_value());
    EXPECT_EQ(rows(), yes ? 1 : 2);
    EXPECT_EQ(rowOf(second) >= 0, !yes);
    // After Yes row 1 no longer exists, so the current row must have moved to one that does;
    // otherwise the next key would have nothing to act on.
    EXPECT_GE(grid().currentIndex().row(), 0) << "the grid lost its row";
    // Delete acts from the grid and must not open the editor on its way.
    EXPECT_EQ(siteEditor(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Answers, GridDeleteTest, ::testing::Bool(),
    [](const auto &info) { return std::string(info.param ? "Yes" : "No"); });

// Deleting the site open in the editor also leaves the editor.
TEST_F(KeyboardTest, DeletingTheEditedSiteClosesItsEditor)
{
    const qint16 id = addSite(u"http://one.example/"_s);
    openActive();
    window->editSite(id);
    ASSERT_TRUE(editorOpenOn(id));
    // Waits until the editor has really become active before going back. Otherwise its activation
    // could arrive after activate() and take the focus from the grid in the middle of the test.
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == siteEditor(); }));
    activate();
    ASSERT_TRUE(tabTo("grid1"));
    MessageBox::setNextAnswers({true});
    QTest::keyClick(focused(), Qt::Key_Delete);
    processPendingEvents();
    EXPECT_FALSE(window->store().site(id).has_value());
    // The editor must be destroyed, not merely hidden, since it would otherwise still refer to a
    // site the store no longer has.
    EXPECT_EQ(siteEditor(), nullptr);
    EXPECT_EQ(rows(), 0);
}

// The role and name that a screen reader is given for one control, found by its object name.
struct NameCase
{
    const char *control;
    QAccessible::Role role;
    QString name;
};

void PrintTo(const NameCase &c, std::ostream *os)
{
    *os << c.control;
}

class AccessibleNameTest : public KeyboardTest, public ::testing::WithParamInterface<NameCase>
{
};

TEST_P(AccessibleNameTest, SaysWhatTheControlIs)
{
    const NameCase &c = GetParam();
    // Showing the window is enough here: no key is sent, so it need not be active.
    openShown();
    QAccessibleInterface *accessible = accessibleOf(control<QWidget>(c.control));
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), c.role);
    EXPECT_EQ(accessible->text(QAccessible::Name), c.name);
    // Only that there is a description is fixed, so its wording may change without touching this
    // test.
    EXPECT_FALSE(accessible->text(QAccessible::Description).isEmpty());
}

// Most of these names are fixed captions, but the status line's is the text it shows, here the one
// it opens with.
INSTANTIATE_TEST_SUITE_P(Controls, AccessibleNameTest,
    ::testing::Values(NameCase{"imgStart", QAccessible::Button, u"Start"_s},
        NameCase{"imgStop", QAccessible::Button, u"Stop"_s},
        NameCase{"imgNew", QAccessible::Button, u"New"_s},
        NameCase{"imgSetup", QAccessible::Button, u"Setup"_s},
        NameCase{"lblOnlineHelp", QAccessible::Link, u"Online Help"_s},
        NameCase{"lblReportLink", QAccessible::Link, u"Report"_s},
        NameCase{"imgLogoSmall", QAccessible::Link, u"Sentrel on the web"_s},
        NameCase{"grid1", QAccessible::Table, u"Sites"_s},
        NameCase{"lStatus", QAccessible::StaticText, u"Ready ..."_s}),
    [](const auto &info) { return std::string(info.param.control); });

// A screen reader's press on a picture button runs it as a click does.
TEST_F(KeyboardTest, TheAccessiblePressActionRunsTheButton)
{
    openShown();
    QAccessibleInterface *accessible = accessibleOf(control<QWidget>("imgNew"));
    ASSERT_NE(accessible, nullptr);
    // Checked on its own because a control can have an accessible interface without offering
    // actions.
    ASSERT_NE(accessible->actionInterface(), nullptr);
    EXPECT_TRUE(accessible->actionInterface()->actionNames().contains(
        QAccessibleActionInterface::pressAction()));
    // Goes through the accessibility interface alone, with no mouse or key event, and must still
    // add exactly one site.
    accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    processPendingEvents();
    EXPECT_EQ(siteCount(), 1);
}

// The status line reads as the whole text it shows, however long.
TEST_F(KeyboardTest, TheStatusLineReadsItsWholeText)
{
    openShown();
    // Long enough not to fit on the line, so a name taken from shortened text would differ from
    // this one.
    const QString text = u"Testing: http://a-rather-long-host-name.example/with/a/path/that/goes/"
                         "on/and/on/and/on/until/it/no/longer/fits/on/the/status/line.html"_s;
    window->showStatus(text);
    EXPECT_EQ(accessibleOf(control<QLabel>("lStatus"))->text(QAccessible::Name), text);
}

// The accessible names of the three lights, red, yellow, green, as one list that can be compared
// whole. A light without an interface gives "<no indicator1>" or the like, so the comparison fails
// readably instead of dereferencing null.
QStringList lightNames(master &window)
{
    QStringList names;
    for (const char *light : {"indicator1", "indicator2", "indicator3"}) {
        QAccessibleInterface *accessible = accessibleOf(named<QWidget>(&window, light));
        names << (accessible ? accessible->text(QAccessible::Name)
                             : u"<no %1>"_s.arg(QLatin1String(light)));
    }
    return names;
}

// The lights say in words which is lit, and keep saying it while it blinks.
TEST_F(KeyboardTest, TheLightsSayWhichIsLit)
{
    openShown();
    const QStringList stopped{u"Red light: on"_s, u"Yellow light: off"_s, u"Green light: off"_s};
    EXPECT_EQ(lightNames(*window), stopped);
    // Two steps take the lights through both halves of a blink. The words must stay the same in
    // each, or a screen reader would hear the light go on and off.
    window->blinkStep();
    EXPECT_EQ(lightNames(*window), stopped);
    window->blinkStep();
    EXPECT_EQ(lightNames(*window), stopped);
    for (const char *light : {"indicator1", "indicator2", "indicator3"})
        EXPECT_FALSE(
            accessibleOf(control<QWidget>(light))->text(QAccessible::Description).isEmpty());

    // Started with no site, monitoring waits for the next one.
    window->engine().startChecking();
    // The lights follow the engine as events run, so the wait passes over any state in between.
    // The message prints the names as they stood when the wait gave up.
    EXPECT_TRUE(waitUntil([&] {
        return lightNames(*window)
            == QStringList{u"Red light: off"_s, u"Yellow light: on"_s, u"Green light: off"_s};
    })) << lightNames(*window).join(u", "_s).toStdString();
}

// Each light's tooltip says what it means when lit.
TEST_F(KeyboardTest, EachLightsTooltipSaysWhatItMeans)
{
    open();
    // One row per light, so the loop can name the light that fails.
    const struct
    {
        const char *light;
        QString tip;
    } lights[] = {{"indicator1", u"Red light: lit while monitoring is off"_s},
        {"indicator2", u"Yellow light: lit while monitoring waits for the next site to fall due"_s},
        {"indicator3", u"Green light: lit while a check pass runs"_s}};
    for (const auto &l : lights)
        EXPECT_EQ(control<QWidget>(l.light)->toolTip(), l.tip) << l.light;
}

// Relative brightness of a colour, from 0 for black to 1 for white. Each channel is first turned
// from its sRGB value into linear light; the weights, which add up to 1, then reflect how strongly
// the eye responds to red, green and blue.
double luminance(const QColor &colour)
{
    const auto linear
        = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF())
        + 0.0722 * linear(colour.blueF());
}

// The contrast ratio of two colours, the same in either order. White on black gives (1 + 0.05) /
// (0 + 0.05) = 21 and equal colours give 1. The added 0.05 also keeps the divisor above zero for
// black.
double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Each row's colour keeps its value; the text on it is black or white,
// whichever reads better, and the cell says the state in words.
TEST_F(KeyboardTest, RowTextIsReadableAndSaysTheState)
{
    // One site that is up, one down and one inactive, by their ids in that order.
    const auto [up, down, off] = addSiteInEachState();
    open();

    const struct
    {
        qint16 id;
        QColor background;
        QColor text;
        QString said;
    } rows[] = {{up, green, Qt::black, u"http://up.example/, up"_s},
        {down, red, Qt::white, u"http://down.example/, down"_s},
        {off, grey, Qt::black, u"http://off.example/, inactive"_s}};
    for (const auto &r : rows) {
        // Adds the site and its state to any failure in this turn of the loop.
        SCOPED_TRACE(r.said.toStdString());
        const int row = rowOf(r.id);
        // A site without a row gives a negative number, which must not reach the cell lookups
        // below.
        ASSERT_GE(row, 0);
        const QColor text = cellData(row, 1, Qt::ForegroundRole).value<QBrush>().color();
        EXPECT_EQ(cellColour(row, 1), r.background);
        EXPECT_EQ(text, r.text);
        // The usual minimum ratio for normal text. It is computed from the colours the cell really
        // has, so changing a background to one that neither black nor white suits fails here.
        EXPECT_GE(contrast(text, r.background), 4.5);
        EXPECT_EQ(cellData(row, 1, Qt::AccessibleTextRole).toString(), r.said);
    }

    // A check that finds the green site down turns its text white with the row.
    window->store().setStatus(up, false);
    // The store is changed directly, so the grid has to be told to show the row afresh.
    window->refreshSiteRow(up);
    // Looked up again rather than reused, since a row number is only good until the grid changes.
    const int row = rowOf(up);
    EXPECT_EQ(cellColour(row, 1), red);
    EXPECT_EQ(cellData(row, 1, Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::white));
    EXPECT_EQ(cellData(row, 1, Qt::AccessibleTextRole).toString(), u"http://up.example/, down"_s);
}

// Qt adds the application's display name to every window title; the program
// sets none, so the titles are the plain captions ("Site", "Setup", ...),
// while message boxes carry the application's title themselves.
TEST(ApplicationIdentityTest, LeavesTheWindowTitlesAsTheyAre)
{
    // These names belong to the whole process, so they are kept here and put back at the end for
    // the tests that run after this one.
    const QString name = QCoreApplication::applicationName();
    const QString organisation = QCoreApplication::organizationName();
    setApplicationIdentity();
    EXPECT_EQ(QCoreApplication::applicationName(), u"Sentrel"_s);

    // Without a display name of its own the display name follows the name.
    QCoreApplication::setApplicationName(u"Sentrel probe"_s);
    // The probe name is what makes this check work. Compared with "Sentrel", a display name set to
    // that same text would pass unnoticed; with the probe, any display name set earlier would
    // still show and fail.
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), u"Sentrel probe"_s);
    // Taken while the probe name is in force, so it also shows that the title does not follow the
    // application's name.
    EXPECT_EQ(MessageBox::title(), u"Sentrel - http monitor"_s);
    QCoreApplication::setApplicationName(name);
    QCoreApplication::setOrganizationName(organisation);
}

} // namespace
} // namespace sentrel::test
