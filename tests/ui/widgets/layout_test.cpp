// The windows' layouts as a user sees them: at the size each opens with and
// at the smallest it can be made, no control overlaps another or leaves the
// window, and the text panes stay readable.
#include "ui/dialog_fixture.h"

#include "ui/main_window/report_dialog.h"
#include "ui/site_editor/content_dialog.h"
#include "ui/site_editor/counters_dialog.h"
#include "ui/site_editor/difference_window.h"
#include "ui/site_editor/post_var_dialog.h"
#include "ui/widgets/maintenance_window_dialog.h"

#include <QApplication>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTreeWidget>

#include <string>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace sentrel::test {
namespace {

QString placeOf(const QWidget *control, const QRect &rect)
{
    return u"%1 (%2,%3 %4x%5)"_s.arg(control->objectName())
        .arg(rect.x())
        .arg(rect.y())
        .arg(rect.width())
        .arg(rect.height());
}

// The named controls of the window as it lays them out now that overlap
// another named control (one not inside the other) or reach past the window.
QStringList layoutFaults(QWidget *window)
{
    QList<QWidget *> controls;
    for (QWidget *child : window->findChildren<QWidget *>()) {
        if (child->window() == window && child->isVisibleTo(window)
            && !child->objectName().isEmpty() && !child->objectName().startsWith(u"qt_"_s))
            controls.append(child);
    }
    const auto rectOf = [window](const QWidget *child) {
        return QRect(child->mapTo(window, QPoint(0, 0)), child->size());
    };
    QStringList faults;
    for (qsizetype i = 0; i < controls.size(); ++i) {
        const QRect at = rectOf(controls[i]);
        if (!window->rect().contains(at))
            faults.append(placeOf(controls[i], at) + u" leaves the window"_s);
        for (qsizetype j = i + 1; j < controls.size(); ++j) {
            const QWidget *a = controls[i];
            const QWidget *b = controls[j];
            if (a->isAncestorOf(b) || b->isAncestorOf(a))
                continue;
            if (at.intersects(rectOf(b)))
                faults.append(placeOf(a, at) + u" overlaps "_s + placeOf(b, rectOf(b)));
        }
    }
    return faults;
}

// Lays the window out at its size now, as the window system would show it.
void settle(QWidget *window)
{
    processPendingEvents();
    if (window->layout())
        window->layout()->activate();
    processPendingEvents();
}

std::string modeName(CompareMode mode)
{
    const char *names[] = {"Exact", "Ignore", "Contains", "Status"};
    return names[static_cast<int>(mode)];
}

class LayoutTest : public DialogTest
{
protected:
    LayoutTest()
    {
        id = addSite(u"https://intranet.example.org/login"_s);
        store().addPostVars(id, u"user"_s, u"alice"_s);
        store().updateContentCompare(id, u"<html>\n<p>the reference</p>\n</html>"_s);
        store().testSite(id, u"<html>\n<p>the page</p>\n</html>"_s, 0, QString(), 200);
        // The longest of the compare modes' hints.
        Site stored = *store().site(id);
        stored.compare.mode = CompareMode::Contains;
        store().saveSite(stored);
        window->fullInit();
    }

    QWidget *open(const std::string &which)
    {
        if (which == "master") {
            window->show();
            return QTest::qWaitForWindowExposed(window.get(), waitMs) ? window.get() : nullptr;
        }
        if (which == "frmControl") {
            window->openSetup();
            return setupDialog();
        }
        if (which == "frmReport") {
            QTest::mouseClick(control<QWidget>(window.get(), "lblReportLink"), Qt::LeftButton);
            return newestWindow<frmReport>(window.get());
        }
        site *editor = openEditor(id);
        if (!editor || which == "site")
            return editor;
        if (which == "newPostVar") {
            pressRow(control<QTableWidget>(editor, "grid1"), 0);
            return newestWindow<newPostVar>(editor);
        }
        if (which == "maintenanceWindow") {
            control<QPushButton>(editor, "btnAddMaintenance")->click();
            return newestWindow<MaintenanceWindowDialog>(control<QWidget>(editor, "fraMaintenance"));
        }
        if (which == "frmCounters" || which == "frmDifference") {
            click(editor, u"Counters"_s);
            auto *counters = openedFrom<frmCounters>(editor);
            if (!counters || which == "frmCounters")
                return counters;
            // The difference of the last check's page, which it kept as evidence.
            auto *evidence = control<QTreeWidget>(counters, "lstEvidence");
            evidence->setCurrentItem(evidence->topLevelItem(0));
            control<QPushButton>(counters, "btnCompareEvidence")->click();
            return newestWindow<frmDifference>(counters);
        }
        click(editor, u"Content"_s);
        auto *content = openedFrom<frmContent>(editor);
        if (content)
            findButton(content, u"Show Difference"_s)->click();
        return content;
    }

    qint16 id = 0;
};

class WindowLayoutTest : public LayoutTest, public ::testing::WithParamInterface<std::string>
{
};

TEST_P(WindowLayoutTest, NoControlOverlapsAnotherAtItsOpeningOrSmallestSize)
{
    QWidget *shown = open(GetParam());
    ASSERT_NE(shown, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shown, waitMs));
    settle(shown);
    EXPECT_EQ(layoutFaults(shown), QStringList())
        << "at " << shown->width() << 'x' << shown->height();
    shown->resize(1, 1);
    settle(shown);
    EXPECT_EQ(layoutFaults(shown), QStringList())
        << "at the smallest size, " << shown->width() << 'x' << shown->height();
}

INSTANTIATE_TEST_SUITE_P(Windows, WindowLayoutTest,
    ::testing::Values("master", "site", "newPostVar", "frmContent", "frmCounters", "frmControl",
        "frmReport", "frmDifference", "maintenanceWindow"),
    [](const auto &info) { return info.param; });

// The application's font for the life of a test, set before its windows are
// made: the platform's, or its family at a desktop's larger size.
class ApplicationFont
{
public:
    explicit ApplicationFont(int points) : m_saved(QApplication::font())
    {
        if (points <= 0)
            return;
        QFont font = m_saved;
        font.setPointSize(points);
        QApplication::setFont(font);
    }
    ~ApplicationFont() { QApplication::setFont(m_saved); }
    ApplicationFont(const ApplicationFont &) = delete;
    ApplicationFont &operator=(const ApplicationFont &) = delete;

private:
    const QFont m_saved;
};

struct OpeningCase
{
    std::string window;
    CompareMode mode; // the site's, which the editor shows
    int points; // the application font's size; 0: the platform's
};

void PrintTo(const OpeningCase &c, std::ostream *os)
{
    *os << c.window << ' ' << static_cast<int>(c.mode) << ' ' << c.points << " pt";
}

// Every window at the platform's font size and at 11 points; the editor in
// each compare mode, whose hints differ in length.
std::vector<OpeningCase> openingCases()
{
    std::vector<OpeningCase> cases;
    for (const int points : {0, 11}) {
        for (const char *window :
            {"master", "newPostVar", "frmContent", "frmCounters", "frmControl", "frmReport",
                "frmDifference", "maintenanceWindow"})
            cases.push_back({window, CompareMode::Contains, points});
        for (const CompareMode mode :
            {CompareMode::Exact, CompareMode::Ignore, CompareMode::Contains, CompareMode::Status})
            cases.push_back({"site", mode, points});
    }
    return cases;
}

class ScreenLayoutTest : public ::testing::WithParamInterface<OpeningCase>,
                         private ApplicationFont,
                         public LayoutTest
{
protected:
    ScreenLayoutTest() : ApplicationFont(GetParam().points) { }
};

// A screen of 1366 x 768, less a panel and a title bar, holds every window
// whole as it opens and at its smallest, and each opens inside the screen's
// free area, even from a main window pushed into its lower right corner.
TEST_P(ScreenLayoutTest, EveryWindowOpensWholeInsideALowScreen)
{
    const OpeningCase &c = GetParam();
    Site stored = *store().site(id);
    stored.compare.mode = c.mode;
    store().saveSite(stored);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), waitMs));
    const QRect room = window->screen()->availableGeometry();
    ASSERT_EQ(room.size(), QSize(1366, 768)) << "the tests' screen";
    window->move(room.right() + 1 - window->frameGeometry().width(),
        room.bottom() + 1 - window->frameGeometry().height());
    processPendingEvents();

    QWidget *shown = open(c.window);
    ASSERT_NE(shown, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shown, waitMs));
    settle(shown);
    const QRect frame = shown->frameGeometry();
    EXPECT_TRUE(room.contains(frame)) << placeOf(shown, frame).toStdString() << " as it opens";
    const QSize lowScreen(1366 - 20, 700);
    EXPECT_LE(shown->width(), lowScreen.width()) << "as it opens";
    EXPECT_LE(shown->height(), lowScreen.height()) << "as it opens";
    shown->resize(1, 1);
    settle(shown);
    EXPECT_LE(shown->width(), lowScreen.width()) << "at its smallest";
    EXPECT_LE(shown->height(), lowScreen.height()) << "at its smallest";
}

INSTANTIATE_TEST_SUITE_P(
    Windows, ScreenLayoutTest, ::testing::ValuesIn(openingCases()), [](const auto &info) {
        return info.param.window + (info.param.window == "site" ? modeName(info.param.mode) : "")
            + (info.param.points > 0 ? std::to_string(info.param.points) + "pt" : "");
    });

// A screen 768 pixels high, less a panel and the title bar, holds the editor
// whole, and its POST variable grid still shows a few rows.
TEST_F(LayoutTest, TheEditorFitsALowScreenWithRoomForItsVariables)
{
    site *editor = openEditor(id);
    ASSERT_NE(editor, nullptr);
    for (int variable = 0; variable < 3; ++variable)
        store().addPostVars(id, u"name%1"_s.arg(variable), u"value"_s);
    editor->populateMe();
    settle(editor);
    EXPECT_LE(editor->height(), 700) << "as it opens";
    EXPECT_LE(editor->minimumHeight(), 700);
    const QTableWidget *grid = control<QTableWidget>(editor, "grid1");
    EXPECT_GE(grid->viewport()->height(), 3 * grid->rowHeight(0)) << "as it opens";
    editor->resize(1, 1);
    settle(editor);
    EXPECT_GE(grid->viewport()->height(), 2 * grid->rowHeight(0)) << "at its smallest";
}

// The setup dialog opens whole, OK and Cancel within reach, on a screen of
// 1024 x 768 less a panel and the title bar. A window opens at its size hint
// at the most and at its minimum size at the least, whatever the screen.
TEST_F(LayoutTest, TheSetupDialogFitsALowScreen)
{
    QWidget *setup = open("frmControl");
    ASSERT_NE(setup, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(setup, waitMs));
    settle(setup);
    EXPECT_LE(setup->width(), 1024) << "as it opens";
    EXPECT_LE(setup->height(), 700) << "as it opens";
    EXPECT_LE(setup->minimumWidth(), 1024);
    EXPECT_LE(setup->minimumHeight(), 700);
    EXPECT_LE(setup->sizeHint().width(), 1024);
    EXPECT_LE(setup->sizeHint().height(), 700);
}

// The intervals lie side by side in one row, yet Up and Down still step
// through them as in a list box.
TEST_F(LayoutTest, TheIntervalRowStepsWithUpAndDown)
{
    site *editor = openEditor(id);
    ASSERT_NE(editor, nullptr);
    auto *intervals = control<QListWidget>(editor, "lbInterval");
    ASSERT_EQ(intervals->currentItem()->text(), u"10"_s);
    const struct
    {
        Qt::Key key;
        const char *selected;
    } steps[] = {{Qt::Key_Down, "15"}, {Qt::Key_Up, "10"}, {Qt::Key_Up, "5"}, {Qt::Key_Up, "1"},
        {Qt::Key_Up, "1"}};
    for (const auto &step : steps) {
        QTest::keyClick(intervals, step.key);
        ASSERT_EQ(intervals->selectedItems().size(), 1);
        EXPECT_EQ(intervals->selectedItems().constFirst()->text(), QLatin1String(step.selected));
    }
}

// At its smallest the main window still shows three rows of sites, and an
// address too long for its cell is cut with an ellipsis rather than broken
// over two lines in a row one line high.
TEST_F(LayoutTest, TheSiteGridShowsWholeRowsAtItsSmallest)
{
    for (int more = 0; more < 3; ++more)
        addSite(u"http://status.example.com/api/health/check/%1"_s.arg(more));
    window->fullInit();
    QWidget *shown = open("master");
    ASSERT_NE(shown, nullptr);
    shown->resize(1, 1);
    settle(shown);
    const QTableView *grid = control<QTableView>(shown, "grid1");
    ASSERT_GE(grid->model()->rowCount(), 3);
    EXPECT_GE(grid->viewport()->height(), 3 * grid->rowHeight(0));
    EXPECT_FALSE(grid->wordWrap());
    EXPECT_NE(grid->textElideMode(), Qt::ElideNone);
}

// Whether the text box shows at least this many characters of a line and lines.
bool readable(const QPlainTextEdit *box, int characters, int lines)
{
    const QFontMetrics metrics(box->font());
    return box->viewport()->width() >= characters * metrics.averageCharWidth()
        && box->viewport()->height() >= lines * metrics.lineSpacing();
}

class ContentLayoutTest : public LayoutTest, public ::testing::WithParamInterface<CompareMode>
{
};

// With the difference beside it the reference text keeps a readable width, as
// the dialog opens and at its smallest, whatever the compare mode's legend,
// and the dialog still fits a screen 1024 pixels wide.
TEST_P(ContentLayoutTest, BothTextsStayReadableWithTheDifferenceShown)
{
    Site stored = *store().site(id);
    stored.compare.mode = GetParam();
    stored.compare.trim = true;
    store().saveSite(stored);
    QWidget *dialog = open("frmContent");
    ASSERT_NE(dialog, nullptr);
    settle(dialog);
    auto *showDifference = findButton(dialog, u"Show Difference"_s);
    showDifference->click();
    settle(dialog);
    const int alone = dialog->width();
    showDifference->click();
    settle(dialog);
    const auto *reference = control<QPlainTextEdit>(dialog, "tContent");
    const auto *difference = control<QPlainTextEdit>(dialog, "tDifference");
    ASSERT_TRUE(difference->isVisible());
    EXPECT_TRUE(readable(reference, 40, 10)) << "as it opens, " << reference->width();
    EXPECT_TRUE(readable(difference, 40, 10)) << "as it opens, " << difference->width();
    EXPECT_LE(dialog->minimumWidth(), 1000);
    EXPECT_GT(dialog->width(), alone);
    showDifference->click();
    settle(dialog);
    EXPECT_EQ(dialog->width(), alone) << "the text alone again";
    showDifference->click();
    settle(dialog);
    dialog->resize(1, 1);
    settle(dialog);
    EXPECT_TRUE(readable(reference, 30, 5))
        << "at its smallest, " << reference->width() << 'x' << reference->height();
    EXPECT_TRUE(readable(difference, 30, 5))
        << "at its smallest, " << difference->width() << 'x' << difference->height();
}

INSTANTIATE_TEST_SUITE_P(Modes, ContentLayoutTest,
    ::testing::Values(
        CompareMode::Exact, CompareMode::Ignore, CompareMode::Contains, CompareMode::Status),
    [](const auto &info) { return modeName(info.param); });

} // namespace
} // namespace sentrel::test
