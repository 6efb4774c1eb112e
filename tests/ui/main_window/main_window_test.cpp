// The main window's start-up, its site grid and colours, the status line, the
// run-time clock and opening the site editor from the grid.
#include "ui/main_window/main_window_fixture.h"

#include "base/timestamp.h"
#include "store/schema.h"
#include "store/store_error.h"
#include "ui/main_window/picture_button.h"
#include "ui/site_editor/site_editor.h"
#include "ui/startup_message.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLineEdit>
#include <QScreen>
#include <QStyleOptionViewItem>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolTip>

using namespace Qt::Literals::StringLiterals;

namespace sentrel::test {
namespace {

// No call to database() comes before open(), so the database file found below is the one the
// window's own store made during construction.
TEST_F(MasterTest, StartsOnAnEmptyDatabaseWithTheHeaderRowOnly)
{
    open();

    EXPECT_TRUE(QFile::exists(dir.file(u"sentrel.db"_s)));
    EXPECT_EQ(window->windowTitle(), u"Sentrel - http monitor"_s);
    ASSERT_EQ(grid().model()->columnCount(), 5);
    QStringList headers;
    for (int column = 0; column < 5; ++column)
        headers << grid().model()->headerData(column, Qt::Horizontal).toString();
    EXPECT_EQ(
        headers, (QStringList{u"ID"_s, u"URL"_s, u"Up"_s, u"Down"_s, u"Time Of Last Test"_s}));
    // The ID column is hidden from the user but stays in the model. The fixture's rowOf reads it
    // to find a site's row, so taking it out of the model would break the lookups in the tests
    // below.
    EXPECT_TRUE(grid().isColumnHidden(0));
    EXPECT_EQ(rows(), 0);
    EXPECT_EQ(status(), u"Ready ..."_s);
    // Red is the light of a stopped monitor, even with no site at all. The next checks hold the
    // rest of that state: no engine running and no run time shown, while Timer2 already ticks.
    EXPECT_EQ(litLights(), QStringList{u"red"_s});
    EXPECT_FALSE(window->engine().isRunning());
    EXPECT_TRUE(control<QLabel>(window, "lClock")->text().isEmpty());
    EXPECT_TRUE(control<QTimer>(window, "Timer2")->isActive());
    EXPECT_TRUE(MessageBox::shownTexts().isEmpty());
}

// Rows are matched to the seeds by position, so the test relies on the grid listing sites in the
// order they were added. An inactive site is grey whether its recorded status is up or down.
TEST_F(MasterTest, StartUpFillsTheGridInSiteOrderAndColoursEachRowByItsState)
{
    struct Seeded
    {
        const char *name;
        bool active;
        bool up;
        int success;
        int failure;
        QColor colour;
    };
    const Seeded seeded[] = {
        {"ActiveUp", true, true, 12, 0, green},
        {"ActiveDown", true, false, 3, 4, red},
        {"InactiveUp", false, true, 0, 0, grey},
        {"InactiveDown", false, false, 32767, 7, grey},
    };
    QList<qint16> ids;
    for (const Seeded &s : seeded) {
        const qint16 id = addSite(u"http://site.example/%1"_s.arg(QLatin1String(s.name)), s.active);
        // Without a recorded check the row would show the neutral "not checked yet" state. This
        // also gives each site the same known time for column 4: the clock stands at 10:00:30 UTC,
        // so the check lies at 09:59:30.
        markChecked(id, s.up);
        database().connection().run(u"update sites set success = ?, failure = ? where idSite = ?"_s,
            {s.success, s.failure, id});
        ids << id;
    }

    open();

    ASSERT_EQ(rows(), 4);
    const QString lastTested = timestamp::toGeneralText(clock.nowUtc().addSecs(-60));
    for (int row = 0; row < 4; ++row) {
        const Seeded &s = seeded[row];
        SCOPED_TRACE(s.name);
        EXPECT_EQ(cell(row, 0), QString::number(ids[row]));
        EXPECT_EQ(cell(row, 1), u"http://site.example/%1"_s.arg(QLatin1String(s.name)));
        EXPECT_EQ(cell(row, 2), QString::number(s.success));
        EXPECT_EQ(cell(row, 3), QString::number(s.failure));
        EXPECT_EQ(cell(row, 4), lastTested);
        EXPECT_EQ(cellColour(row, 1), s.colour);
    }
    EXPECT_EQ(status(), u"Ready ..."_s);
}

// A site no check has been recorded for is not down: it shows as not checked
// yet, in a neutral colour and without a time, in the grid and in the tray,
// until its first check.
TEST_F(MasterTest, ASiteNeverCheckedShowsAsNotCheckedYet)
{
    const qint16 fresh = database().addSite();
    const qint16 down = addSite(u"http://down.example/"_s);
    markChecked(down, false);
    open();

    const int row = rowOf(fresh);
    ASSERT_GE(row, 0);
    EXPECT_EQ(cellColour(row, 1), notChecked);
    EXPECT_EQ(cell(row, 4), u"Not checked yet"_s);
    EXPECT_EQ(cellData(row, 1, Qt::AccessibleTextRole).toString(),
        u"http://localhost, not checked yet"_s);
    EXPECT_EQ(cellColour(rowOf(down), 1), red);
    // The unchecked site has its own line and is left out of the down count: two sites, yet "1
    // site down".
    EXPECT_EQ(window->trayIcon()->icon().toolTip(),
        u"Sentrel: monitoring stopped\n1 site down:\nhttp://down.example/\n"
        "1 site not checked yet"_s);

    // The first check shows it as any other.
    window->store().testSite(fresh, u"page"_s, 0, QString());
    window->store().setStatus(fresh, true);
    // No engine is checking here, so the row has to be refreshed by hand after the store is
    // written. The row number taken earlier is used again, which holds because a refresh leaves
    // the row where it is.
    window->refreshSiteRow(fresh);
    EXPECT_EQ(cellColour(row, 1), green);
    EXPECT_EQ(cell(row, 4), timestamp::toGeneralText(clock.nowUtc()));
}

// The Up and Down columns show their captions and a five-digit count whole.
TEST_F(MasterTest, TheCountColumnsFitTheirCaptionsAndFiveDigits)
{
    const qint16 id = addSite(u"http://site.example/"_s);
    database().connection().run(
        u"update sites set success = 32767, failure = 32767 where idSite = ?"_s, {id});
    openShown();

    ASSERT_EQ(cell(0, 2), u"32767"_s);
    QStyleOptionViewItem option;
    // Takes the font and its metrics from the viewport, so that the delegate's size hint below
    // measures the digits as the grid draws them.
    option.initFrom(grid().viewport());
    option.widget = &grid();
    for (const int column : {2, 3}) {
        SCOPED_TRACE(column);
        const QModelIndex count = grid().model()->index(0, column);
        // The cell as drawn: the column less its grid line.
        const int cellWidth = cellRect(0, column).width();
        // The header's hint covers the caption, the delegate's hint covers the count. The column
        // must satisfy both, since either can be the wider one depending on font and style.
        EXPECT_GE(cellWidth, grid().horizontalHeader()->sectionSizeHint(column));
        EXPECT_GE(cellWidth, grid().itemDelegate()->sizeHint(option, count).width());
    }
}

// A long status text is cut with an ellipsis to the line's width; it never
// makes the window wider, nor its minimum width larger.
TEST_F(MasterTest, ALongStatusTextNeverWidensTheWindow)
{
    // database() is not called in this test, so there is no seed store to release before the
    // window is constructed directly from a changed setup.
    master::Setup withNotice = setup();
    withNotice.startupNotice = u"The password key is kept in a file: no secret store answered "
                               "on this desktop session, so ~/.config/Sentrel/Sentrel/password.key"
                               " holds it, readable only by you."_s;
    window = std::make_unique<master>(withNotice);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), waitMs));
    // Taken only once the window is exposed, so it is the settled width that the long text is
    // compared against later.
    const int width = window->width();
    EXPECT_LT(window->minimumSizeHint().width(), 700);

    const QString url = u"http://very-long-host-name.example/"_s + QString(417, u'x');
    window->showStatus(u"Testing: "_s + url);
    // A label's new text reaches the layout through posted events. Checking the width before they
    // have run would pass even if the text did widen the window.
    processPendingEvents();

    EXPECT_EQ(window->width(), width);
    EXPECT_LT(window->minimumSizeHint().width(), 700);
    EXPECT_LT(window->minimumWidth(), 700);
    EXPECT_EQ(status(), u"Testing: "_s + url) << "the whole text stays the label's text";
    // The label keeps two texts: text() stays whole for anyone who reads it, while displayedText
    // is the cut form that is painted. The cut form must end in an ellipsis (U+2026) and fit the
    // label's contents.
    const QString shown = control<QLabel>(window, "lStatus")->property("displayedText").toString();
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    EXPECT_LE(control<QLabel>(window, "lStatus")->fontMetrics().horizontalAdvance(shown),
        control<QLabel>(window, "lStatus")->contentsRect().width());
}

// Each row is lightened and darkened in turn while the other two are checked for their plain
// colour, so a change that spills over to a neighbour fails too.
TEST_F(MasterTest, BrightenLightensOneRowByThirtyTwoAndDarkensItBack)
{
    const auto [up, down, inactive] = addSiteInEachState();
    open();

    const struct
    {
        qint16 id;
        QColor colour;
    } rows[] = {{up, green}, {down, red}, {inactive, grey}};
    // Pins the helper itself with numbers: 115 + 32 = 147, 219 + 32 = 251, 159 + 32 = 191. No
    // channel of the three row colours passes 255, so taking 32 off again gives back the exact
    // colour.
    EXPECT_EQ(shifted(green, 32), QColor(147, 251, 191));
    for (const auto &r : rows) {
        SCOPED_TRACE(r.id);
        const int row = rowOf(r.id);
        ASSERT_GE(row, 0);
        window->brighten(r.id, true);
        EXPECT_EQ(cellColour(row, 0), shifted(r.colour, 32));
        EXPECT_EQ(cellColour(row, 1), shifted(r.colour, 32));
        for (const auto &other : rows) {
            if (other.id != r.id) {
                EXPECT_EQ(cellColour(rowOf(other.id), 1), other.colour);
            }
        }
        window->brighten(r.id, false);
        EXPECT_EQ(cellColour(row, 0), r.colour);
        EXPECT_EQ(cellColour(row, 1), r.colour);
    }
}

// One check and the row expected after it. The site starts with both counters at zero, so up and
// down hold the cell texts after a single count, "1" in one and "0" in the other.
struct RefreshCase
{
    const char *name;
    bool active;
    QString page; // what the check fetched; the site's reference is "reference"
    QColor colour;
    QString up;
    QString down;
};

// GoogleTest finds this through the argument's namespace and prints the case's name in place of
// the struct's raw bytes.
void PrintTo(const RefreshCase &c, std::ostream *os)
{
    *os << c.name;
}

class RefreshSiteRowTest : public MasterTest, public ::testing::WithParamInterface<RefreshCase>
{
};

// The row after a check shows the store's status, not the active flag: an
// inactive site checked by hand turns green or red like any other.
TEST_P(RefreshSiteRowTest, ShowsTheCheckJustRecorded)
{
    const RefreshCase &c = GetParam();
    const qint16 other = addSite(u"http://other.example/"_s);
    const qint16 id = addSite(u"http://checked.example/"_s, c.active);
    // The stored reference decides the result: a page equal to it counts as up, another as down.
    // The site starts out down, so the green cases show a real change of state.
    database().updateContentCompare(id, u"reference"_s);
    database().setStatus(id, false);
    database().setStatus(other, true);
    open();
    const int row = rowOf(id);
    ASSERT_GE(row, 0);

    // Moves the clock from 10:00:30 to 10:02:00, so the time in the refreshed row can only come
    // from the check that follows.
    clock.advanceSeconds(90);
    m &store = window->store();
    // The steps build on each other: testSite records the check and returns whether the page
    // matched, setStatus and updateStatusCounter store that result, and refreshSiteRow comes last
    // because it shows what the store holds by then.
    const bool up = store.testSite(id, c.page, 0, QString());
    store.setStatus(id, up);
    store.updateStatusCounter(id, up);
    window->refreshSiteRow(id);

    EXPECT_EQ(cellColour(row, 1), c.colour);
    EXPECT_EQ(cell(row, 2), c.up);
    EXPECT_EQ(cell(row, 3), c.down);
    EXPECT_EQ(cell(row, 4), timestamp::toGeneralText(clock.nowUtc()));
    // The other site was given a status but no check, and only one row was refreshed. It must keep
    // its green and the time it had at start-up.
    EXPECT_EQ(cellColour(rowOf(other), 1), green);
    EXPECT_EQ(cell(rowOf(other), 4),
        timestamp::toGeneralText(utcAt(QString::fromLatin1(schema::neverChecked))));
}

INSTANTIATE_TEST_SUITE_P(Checks, RefreshSiteRowTest,
    ::testing::Values(RefreshCase{"ActiveUp", true, u"reference"_s, green, u"1"_s, u"0"_s},
        RefreshCase{"ActiveDown", true, u"changed"_s, red, u"0"_s, u"1"_s},
        RefreshCase{"InactiveUp", false, u"reference"_s, green, u"1"_s, u"0"_s},
        RefreshCase{"InactiveDown", false, u"changed"_s, red, u"0"_s, u"1"_s}),
    [](const auto &info) { return std::string(info.param.name); });

// Rows the engine sends are refreshed together on the next turn of the event
// loop, each once, from the recorded site it sends (the latest for a site),
// without reading the store: here the store still holds the sites as they were.
TEST_F(MasterTest, RowsToRefreshShowTheRecordedSitesTogetherOnTheNextTurn)
{
    const qint16 first = addSite(u"http://first.example/"_s);
    const qint16 second = addSite(u"http://second.example/"_s);
    markChecked(first, false);
    markChecked(second, false);
    open();
    // Builds the record from a copy of the stored site and never writes it back. Its check time
    // lies 60 seconds ahead of the clock, a value the store does not hold, so seeing it in the
    // grid proves the row came from the record.
    const auto recorded = [this](qint16 id, bool status, qint16 failedChecks, qint16 success) {
        Site site = *window->store().site(id);
        site.status = status;
        site.failedChecks = failedChecks;
        site.success = success;
        site.failure = 4;
        site.lastChecked = clock.nowUtc().addSecs(60);
        return site;
    };

    // The first site is sent twice, with a success count of 1 and then 2, and the second site in
    // between. Only the later record may count, hence "2" in its cell below.
    window->refreshSiteRowSoon(recorded(first, true, 0, 1));
    window->refreshSiteRowSoon(recorded(second, true, 2, 3));
    window->refreshSiteRowSoon(recorded(first, true, 0, 2));
    // The calls only queue the rows. Until the event loop turns, the grid still shows the start-up
    // state: red, and a count of 0.
    EXPECT_EQ(cellColour(rowOf(first), 1), red);
    EXPECT_EQ(cell(rowOf(second), 2), u"0"_s);

    QCoreApplication::processEvents();
    EXPECT_EQ(cellColour(rowOf(first), 1), green);
    EXPECT_EQ(cell(rowOf(first), 2), u"2"_s);
    EXPECT_EQ(cell(rowOf(first), 3), u"4"_s);
    EXPECT_EQ(cell(rowOf(first), 4), timestamp::toGeneralText(clock.nowUtc().addSecs(60)));
    // This record says up but carries two failed checks, and such a site is shown in amber,
    // neither green nor red.
    EXPECT_EQ(cellColour(rowOf(second), 1), QColor(240, 176, 48)) << "failing";
    EXPECT_EQ(cell(rowOf(second), 2), u"3"_s);
    // The store still says the first site is down, so the green row cannot have been read from it.
    EXPECT_FALSE(window->store().site(first).value().status);
}

struct ClockCase
{
    qint64 seconds;
    QString text;
};

void PrintTo(const ClockCase &c, std::ostream *os)
{
    *os << c.seconds << " s";
}

// Each case starts monitoring, moves the manual clock by the given seconds and reads the label, so
// no real time has to pass.
class RunTimeClockTest : public MasterTest, public ::testing::WithParamInterface<ClockCase>
{
};

TEST_P(RunTimeClockTest, CountsFromStartOnTheStoreClock)
{
    openShown();
    QTest::mouseClick(pictureButton("imgStart"), Qt::LeftButton);
    ASSERT_TRUE(window->engine().isRunning());

    clock.advanceSeconds(GetParam().seconds);
    // Called directly instead of waiting for a timer tick. The elapsed time is taken from the
    // store's clock, so the moment of the call does not matter.
    window->updateRunTime();

    EXPECT_EQ(control<QLabel>(window, "lClock")->text(), u"Run Time: "_s + GetParam().text);
}

// Hours keep only their last three digits.
INSTANTIATE_TEST_SUITE_P(Elapsed, RunTimeClockTest,
    ::testing::Values(ClockCase{0, u"000:00:00"_s}, ClockCase{59, u"000:00:59"_s},
        ClockCase{3 * 3600 + 4 * 60 + 5, u"003:04:05"_s},
        ClockCase{99 * 3600 + 59 * 60 + 59, u"099:59:59"_s},
        ClockCase{1234 * 3600 + 60, u"234:01:00"_s}),
    [](const auto &info) {
        // Test names may hold only letters, digits and underscores, so the colons are replaced:
        // 003:04:05 becomes After003_04_05.
        return "After" + QString(info.param.text).replace(u':', u'_').toStdString();
    });

TEST_F(MasterTest, ClockKeepsItsLastTextWhileStoppedAndRestartsFromZero)
{
    openShown();
    QTest::mouseClick(pictureButton("imgStart"), Qt::LeftButton);
    clock.advanceSeconds(65);
    window->updateRunTime();
    QTest::mouseClick(pictureButton("imgStop"), Qt::LeftButton);
    ASSERT_FALSE(window->engine().isRunning());

    // An hour passes while monitoring is stopped. The label must stay at the 65 seconds reached
    // before (000:01:05), even though updateRunTime is called again.
    clock.advanceSeconds(3600);
    window->updateRunTime();
    EXPECT_EQ(control<QLabel>(window, "lClock")->text(), u"Run Time: 000:01:05"_s);

    QTest::mouseClick(pictureButton("imgStart"), Qt::LeftButton);
    // Two seconds after the second start the label reads 000:00:02: neither the first run nor the
    // hour in between is added.
    clock.advanceSeconds(2);
    window->updateRunTime();
    EXPECT_EQ(control<QLabel>(window, "lClock")->text(), u"Run Time: 000:00:02"_s);
}

TEST_F(MasterTest, LeftPressOnARowOpensTheEditorOnThatRowsSite)
{
    // Indexed by row further down, which works because the grid lists the sites in the order they
    // were added.
    const QList<qint16> ids{addSite(u"http://one.example/"_s), addSite(u"http://two.example/"_s),
        addSite(u"http://three.example/"_s)};
    openShown();

    // Begins with the middle row, then goes up and down, so an editor that always opened on the
    // first row, or stayed on the site opened before, would fail.
    for (const int row : {1, 0, 2}) {
        SCOPED_TRACE(row);
        const QRect rect = cellRect(row, 1);
        // Only the press is sent before the checks; the release follows at the end of the loop.
        // The editor therefore has to open on the press, not on the finished click.
        QTest::mousePress(grid().viewport(), Qt::LeftButton, {}, rect.center());
        site *editor = siteEditor();
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->idSite(), ids[row]);
        EXPECT_EQ(control<QLineEdit>(editor, "tUrl")->text(), cell(row, 1));
        EXPECT_TRUE(editor->isVisible());
        QTest::mouseRelease(grid().viewport(), Qt::LeftButton, {}, rect.center());
    }
}

// A press that must not open the editor: the wrong button on a row, or the left button somewhere
// that is not a row.
struct MissCase
{
    const char *name;
    Qt::MouseButton button;
    enum Where { Header, Row, BelowRows } where;
};

void PrintTo(const MissCase &c, std::ostream *os)
{
    *os << c.name;
}

class GridPressOpensNothingTest : public MasterTest, public ::testing::WithParamInterface<MissCase>
{
};

TEST_P(GridPressOpensNothingTest, LeavesTheEditorClosed)
{
    addSite(u"http://one.example/"_s);
    addSite(u"http://two.example/"_s);
    openShown();
    const MissCase &c = GetParam();

    QWidget *target = grid().viewport();
    // The default point is the middle of the first row, which the Row cases use unchanged. The two
    // other places move it, and the header case also changes the widget, because the header has
    // its own viewport.
    QPoint at = cellRect(0, 1).center();
    if (c.where == MissCase::Header) {
        target = grid().horizontalHeader()->viewport();
        at = QPoint(grid().horizontalHeader()->sectionViewportPosition(1) + 10,
            grid().horizontalHeader()->height() / 2);
    } else if (c.where == MissCase::BelowRows) {
        // Twenty pixels under the last row. The assertion after it makes sure that the point is
        // still inside the viewport, on the grid's empty area, so the press does reach the grid.
        at.setY(cellRect(1, 1).bottom() + 20);
        ASSERT_LT(at.y(), grid().viewport()->height());
    }
    QTest::mousePress(target, c.button, {}, at);
    QTest::mouseRelease(target, c.button, {}, at);
    // Lets posted events run first, so that an editor opened with a delay is caught as well.
    processPendingEvents();

    EXPECT_EQ(siteEditor(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Presses, GridPressOpensNothingTest,
    ::testing::Values(MissCase{"LeftOnHeader", Qt::LeftButton, MissCase::Header},
        MissCase{"RightOnRow", Qt::RightButton, MissCase::Row},
        MissCase{"MiddleOnRow", Qt::MiddleButton, MissCase::Row},
        MissCase{"LeftBelowTheRows", Qt::LeftButton, MissCase::BelowRows}),
    [](const auto &info) { return std::string(info.param.name); });

// Passwords saved under a key the secret store no longer has: said once, at start-up.
TEST_F(MasterTest, PasswordsThatCannotBeReadAreSaidOnceAtStartUp)
{
    const qint16 id = addSite(u"http://shop.example/"_s);
    changeSite(database(), id, [](Site &site) {
        site.userName = u"admin"_s;
        site.password = u"secret"_s;
    });
    // The order matters: the password was saved by a store built with the old key. openShown drops
    // that store and hands the window the new key, which cannot read what the old one wrote.
    key = PasswordProtector::generateKey();

    openShown();
    processPendingEvents();
    EXPECT_EQ(status(), u"Ready ..."_s);
    const QStringList shown = MessageBox::shownTexts();
    ASSERT_EQ(shown.size(), 1) << shown.join(u'\n').toStdString();
    EXPECT_TRUE(shown[0].contains(u"could not be read"_s)) << shown[0].toStdString();
    EXPECT_TRUE(shown[0].contains(u"http://shop.example/"_s)) << shown[0].toStdString();

    // Nothing else brings it back while the window is open.
    window->init();
    processPendingEvents();
    // Still one text in total: running init again must not repeat the notice.
    EXPECT_EQ(MessageBox::shownTexts().size(), 1);
}

// Many sites whose passwords cannot be read: the notice names ten and counts
// the rest, its lines cut to a length that reads, in a box that fits the screen.
TEST_F(MasterTest, ManyUnreadablePasswordsAreNamedTenAndTheBoxFitsTheScreen)
{
    const qint16 first = addSite(u"http://site1.example/"_s);
    changeSite(database(), first, [](Site &site) {
        site.userName = u"admin"_s;
        site.password = u"secret"_s;
    });
    // Copies the first site's stored password, still encrypted, into 999 more sites numbered 2 to
    // 1000. With site 1 that makes 1000 unreadable ones: ten are named, and the notice ends with
    // "and 990 more".
    database().connection().run(
        u"insert into sites (url, sPassWord) select 'http://site' || n || '.example/',"
        " (select sPassWord from sites where idSite = ?) from (with recursive c(n) as"
        " (select 2 union all select n + 1 from c where n < 1000) select n from c)"_s,
        {first});
    // Site 3 is among the ten that are named, so its URL of more than 5000 characters must show up
    // in the notice, cut to at most 200 characters a line.
    const QString longUrl = u"http://site3.example/"_s + QString(5000, u'x');
    database().connection().run(
        u"update sites set url = ? where url = 'http://site3.example/'"_s, {longUrl});
    key = PasswordProtector::generateKey();

    open();
    processPendingEvents();
    const QStringList shown = MessageBox::shownTexts();
    ASSERT_EQ(shown.size(), 1);
    const QString notice = shown[0];
    EXPECT_TRUE(notice.contains(u"could not be read"_s));
    for (int n = 1; n <= 10; ++n)
        EXPECT_TRUE(notice.contains(u"http://site%1."_s.arg(n))) << n;
    EXPECT_FALSE(notice.contains(u"http://site11."_s));
    EXPECT_TRUE(notice.endsWith(u"\nand 990 more"_s)) << notice.right(80).toStdString();
    for (const QString &line : notice.split(u'\n'))
        EXPECT_LE(line.size(), 200) << line.left(80).toStdString();

    // The box as the user gets it.
    MessageBox::setTesting(false);
    MessageBox::setCloseAtOnce(true);
    QRect box;
    // Queued before the box opens, because information() does not return until the box is closed.
    // The timer fires in the box's own event loop and reads its geometry there. If no modal box is
    // up, the rectangle stays invalid and the assertion below fails.
    QTimer::singleShot(0, window.get(), [&box] {
        if (const QWidget *shownBox = QApplication::activeModalWidget())
            box = shownBox->frameGeometry();
    });
    MessageBox::information(window.get(), notice);
    // Both switches are set back before the assertions, since a failed ASSERT leaves the test at
    // once.
    MessageBox::setCloseAtOnce(false);
    MessageBox::setTesting(true);
    ASSERT_TRUE(box.isValid());
    const QRect screen = window->screen()->availableGeometry();
    EXPECT_LE(box.width(), screen.width());
    EXPECT_LE(box.height(), screen.height());
}

// A window on data elsewhere than the usual place says where, in its title
// and in the tray's tooltip, so that two windows tell which is which.
TEST_F(MasterTest, AWindowOnOtherDataSaysWhichDataItShows)
{
    master::Setup named = setup();
    named.dataDirectoryNamed = true;
    window = std::make_unique<master>(named);
    const QString where = QDir::toNativeSeparators(QDir(dir.path()).absolutePath());
    EXPECT_EQ(window->windowTitle(), u"Sentrel - http monitor - "_s + where);
    EXPECT_EQ(
        window->trayIcon()->icon().toolTip(), u"Sentrel: monitoring stopped\nData in "_s + where);
    // Running init again must neither drop the directory from the title nor add it a second time.
    window->init();
    EXPECT_EQ(window->windowTitle(), u"Sentrel - http monitor - "_s + where);
}

// A database the store cannot use ends start-up with the store's error, which
// the program shows before it exits.
TEST_F(MasterTest, UnusableDatabaseMakesStartUpFailWithAStoreError)
{
    // Two ways to spoil the database path: a file with the wrong content, and a directory where
    // the file should be. An ASSERT that fails inside one of these functions leaves only that
    // function, not the test.
    const struct
    {
        const char *name;
        std::function<void()> spoil;
    } cases[] = {
        {"TextFile",
            [this] {
                QFile file(dir.file(u"sentrel.db"_s));
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                file.write(QByteArray("this is not a database\n").repeated(200));
            }},
        {"Directory", [this] { ASSERT_TRUE(QDir(dir.path()).mkpath(u"sentrel.db"_s)); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the case before left behind. The first call removes a file, the second a
        // directory, and on the first round there is nothing to remove.
        QFile::remove(dir.file(u"sentrel.db"_s));
        QDir(dir.file(u"sentrel.db"_s)).removeRecursively();
        c.spoil();
        // Start-up runs in the constructor, so building a temporary window is enough to get the
        // error.
        EXPECT_THROW(master{setup()}, StoreError);
    }
}

// The message start-up shows then names the database file and says what to do.
TEST_F(MasterTest, AnUnusableDatabaseIsNamedWithWhatToDo)
{
    {
        // The file lives in its own block so that it is closed, with its content written out,
        // before the window tries to open it.
        QFile file(dir.file(u"sentrel.db"_s));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("this is not a database\n").repeated(200));
    }
    try {
        master window(setup());
        // Reached only when the constructor does not throw; without it the test would pass with no
        // check made.
        FAIL() << "the database opened";
    } catch (const StoreError &failure) {
        const QString text = cannotOpenDataText(dir.path(), failure);
        EXPECT_TRUE(text.contains(QDir(dir.path()).absoluteFilePath(u"sentrel.db"_s)))
            << text.toStdString();
        EXPECT_TRUE(text.contains(failure.message())) << text.toStdString();
        EXPECT_TRUE(text.contains(u"move it aside"_s)) << text.toStdString();
    }
}

// An empty certDays stands for a check that saw no certificate, and a negative one for a
// certificate that has already expired.
struct CertificateCellCase
{
    const char *name;
    std::optional<int> warnDays; // the setting
    std::optional<int> certDays; // of the last check
    bool amber;
};

void PrintTo(const CertificateCellCase &c, std::ostream *os)
{
    *os << c.name;
}

class CertificateCellTest : public MasterTest,
                            public ::testing::WithParamInterface<CertificateCellCase>
{
};

// The Time Of Last Test cell turns amber while the certificate expires within
// the warning's days, at start-up and after a check; without the setting never.
TEST_P(CertificateCellTest, TheTimeOfLastTestIsAmberWhileTheCertificateRunsOut)
{
    const CertificateCellCase &c = GetParam();
    const qint16 id = addSite(u"https://shop.example/"_s);
    const qint16 other = addSite(u"http://blog.example/"_s);
    Settings settings = database().settings();
    settings.certWarnDays = c.warnDays;
    database().saveSettings(settings);
    // The last braces hold the check's measures: response time in milliseconds, status code and
    // the certificate's remaining days. They are recorded before the window opens, so the first
    // colour check covers start-up alone.
    database().testSite(id, u"page"_s, 0, QString(), 200, {80, 200, c.certDays});
    open();

    const QColor amber(0xff, 0xbf, 0x40);
    // Comparing the two truth values lets one line serve the amber cases and the plain ones.
    EXPECT_EQ(cellColour(rowOf(id), 4) == amber, c.amber);
    EXPECT_NE(cellColour(rowOf(other), 4), amber);

    // With 300 days left the cell must lose its amber. The short certificate recorded afterwards
    // must bring it back, so the colour follows each refresh in both directions.
    window->store().testSite(id, u"page"_s, 0, QString(), 200, {80, 200, 300});
    window->refreshSiteRow(id);
    EXPECT_NE(cellColour(rowOf(id), 4), amber) << "a renewed certificate";
    window->store().testSite(id, u"page"_s, 0, QString(), 200, {80, 200, c.certDays});
    window->refreshSiteRow(id);
    EXPECT_EQ(cellColour(rowOf(id), 4) == amber, c.amber);
}

// The limit itself counts: with a warning of 14 days, 14 left is amber and 15 is not, while -2 is
// amber because an expired certificate is below the limit too. With the setting empty or 0, nine
// days left stays plain.
INSTANTIATE_TEST_SUITE_P(Days, CertificateCellTest,
    ::testing::Values(CertificateCellCase{"NineOfFourteen", 14, 9, true},
        CertificateCellCase{"FourteenOfFourteen", 14, 14, true},
        CertificateCellCase{"FifteenOfFourteen", 14, 15, false},
        CertificateCellCase{"Expired", 14, -2, true},
        CertificateCellCase{"NoWarningSet", std::nullopt, 9, false},
        CertificateCellCase{"WarningOff", 0, 9, false},
        CertificateCellCase{"PlainHttp", 14, std::nullopt, false}),
    [](const auto &info) { return std::string(info.param.name); });

// Asked over a row, the grid tells that site's last status code, response
// time and certificate days.
TEST_F(MasterTest, ARowsTooltipTellsTheLastChecksMeasures)
{
    const qint16 secure = addSite(u"https://shop.example/"_s);
    const qint16 plain = addSite(u"http://blog.example/"_s);
    const qint16 unchecked = addSite(u"http://new.example/"_s);
    database().testSite(secure, u"page"_s, 0, QString(), 200, {123, 200, 9});
    // An answer of 404 with no certificate days: the tooltip keeps the status code and the time,
    // and says "none" for the certificate alone.
    database().testSite(plain, u"gone"_s, 0, QString(), 404, {45, 404, std::nullopt});
    openShown();

    const struct
    {
        qint16 id;
        QString tip;
    } rows[] = {
        {secure, u"Last status code: 200\nResponse time: 123 ms\nCertificate: expires in 9 days"_s},
        {plain, u"Last status code: 404\nResponse time: 45 ms\nCertificate: none"_s},
        {unchecked, u"Last status code: none\nResponse time: none\nCertificate: none"_s},
    };
    QWidget *viewport = grid().viewport();
    for (const auto &row : rows) {
        // The local name hides the fixture's method, which is why the call needs this->.
        const QRect cellRect = this->cellRect(rowOf(row.id), 1);
        // Sent straight to the viewport, so the test does not have to hover and wait. The local
        // position picks the row whose tip is asked for, the global one is the same point on the
        // screen.
        QHelpEvent help(
            QEvent::ToolTip, cellRect.center(), viewport->mapToGlobal(cellRect.center()));
        QCoreApplication::sendEvent(viewport, &help);
        EXPECT_EQ(QToolTip::text(), row.tip) << row.id;
    }
}

} // namespace
} // namespace sentrel::test
