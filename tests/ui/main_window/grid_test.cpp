// The site grid with many sites: the filter box, sorting by a column's
// header, many rows selected and the actions on them, the colours of a
// selected row, and Import... with its preview, each through the named
// controls and keys.
#include "ui/main_window/main_window_fixture.h"

#include "support/http_server.h"
#include "ui/widgets/file_dialog.h"
#include "ui/widgets/value_question.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>

using namespace Qt::Literals::StringLiterals;

namespace sentrel::test {
namespace {

// Drives the site grid through real mouse and key events and reads the results back from cells,
// labels and the store. Each test adds its sites first and opens the window afterwards, so the
// first fill already holds the prepared data. Helpers turn a row or column number into a click
// position, and the tests compare what is shown or stored after each step. Dialogs are answered
// from values queued before the step that opens them. Later steps in a test build on the
// selection, sort order or filter left by earlier ones.
class GridTest : public MasterTest
{
protected:
    GridTest()
    {
        // These switches are static, so they outlast one test; the destructor turns them off again
        // so that later tests in the same program do not inherit them.
        ValueQuestion::setTesting(true);
        FileDialog::setTesting(true);
    }
    ~GridTest() override
    {
        ValueQuestion::setTesting(false);
        FileDialog::setTesting(false);
    }

    // Waits until the window is the active one, because Qt reports a focus widget only for the
    // active window and the tests compare against it.
    void openActive()
    {
        openShown();
        window->activateWindow();
        ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == window.get(); }));
    }

    // Reads column 1 from the top row down, so one comparison checks both which rows are present
    // and their order.
    QStringList urlsShown() const
    {
        QStringList urls;
        for (int row = 0; row < rows(); ++row)
            urls << cell(row, 1);
        return urls;
    }

    QLineEdit *filterBox() const { return control<QLineEdit>(window, "tFilter"); }
    QString shown() const { return control<QLabel>(window, "lblSitesShown")->text(); }

    void clickHeader(int column)
    {
        QHeaderView *header = grid().horizontalHeader();
        // The viewport position allows for horizontal scrolling; 5 pixels further in puts the
        // click inside the section rather than on its left edge.
        const QPoint at(header->sectionViewportPosition(column) + 5, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    }

    // Without modifiers this is a plain click, which opens the editor; pass Ctrl or Shift to
    // change the selection only.
    void clickRow(int row, Qt::KeyboardModifiers keys = {})
    {
        QTest::mouseClick(grid().viewport(), Qt::LeftButton, keys, cellRect(row, 1).center());
    }

    // The context menu of a row, as the mouse asks for it.
    QMenu *menuOn(int row)
    {
        const QPoint at = cellRect(row, 1).center();
        // The event takes both the viewport position and the matching screen position. sendEvent
        // delivers it before returning, so the menu can be looked up straight away; the result is
        // null if none was made.
        QContextMenuEvent request(QContextMenuEvent::Mouse, at, grid().viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(grid().viewport(), &request);
        return grid().findChild<QMenu *>(u"siteMenu"_s);
    }

    // A null menu and an unknown name both end in a recorded failure and a null result.
    // ADD_FAILURE is used because gtest's ASSERT macros need a function returning void.
    QAction *menuAction(QMenu *menu, const char *name)
    {
        if (menu)
            for (QAction *action : menu->actions())
                if (action->objectName() == QLatin1String(name))
                    return action;
        ADD_FAILURE() << "no action " << name;
        return nullptr;
    }

    // The ids come back in the order of the addresses, so ids[n] belongs to urls[n].
    QList<qint16> addSites(const QStringList &urls)
    {
        QList<qint16> ids;
        for (const QString &url : urls)
            ids << addSite(url);
        return ids;
    }
};

// Typing keeps the rows whose address or tags hold the text, as one types;
// Ctrl+F goes to the box, Escape clears it; the footer counts what is shown.
TEST_F(GridTest, TheFilterKeepsTheRowsWhoseAddressOrTagsHoldTheText)
{
    const QList<qint16> ids = addSites(
        {u"https://shop.example/"_s, u"https://blog.example/"_s, u"https://api.example/"_s});
    // This address does not contain "shop", so only its tags can make the row match.
    changeSite(database(), ids[2], [](Site &site) { site.tags = u"Shop, backend"_s; });
    openActive();
    EXPECT_EQ(shown(), u"3 of 3 sites shown"_s);

    QTest::keyClick(window.get(), Qt::Key_F, Qt::ControlModifier);
    ASSERT_EQ(QApplication::focusWidget(), filterBox());
    // Upper case on purpose: "SHO" has to match "shop" in one address and "Shop" in the other
    // site's tags.
    QTest::keyClicks(filterBox(), u"SHO"_s);
    EXPECT_EQ(urlsShown(), (QStringList{u"https://shop.example/"_s, u"https://api.example/"_s}));
    EXPECT_EQ(shown(), u"2 of 3 sites shown"_s);
    // The keys add to the text already there, giving "SHOp.". The address "shop.example" holds
    // that, but the tags "Shop, backend" have a comma after the p, so the tagged row drops out.
    QTest::keyClicks(filterBox(), u"p."_s);
    EXPECT_EQ(urlsShown(), QStringList{u"https://shop.example/"_s});
    EXPECT_EQ(shown(), u"1 of 3 sites shown"_s);

    // A result for a row filtered out, and a refill, keep the filter.
    window->init();
    EXPECT_EQ(urlsShown(), QStringList{u"https://shop.example/"_s});

    QTest::keyClick(filterBox(), Qt::Key_Escape);
    EXPECT_TRUE(filterBox()->text().isEmpty());
    EXPECT_EQ(rows(), 3);
    EXPECT_EQ(shown(), u"3 of 3 sites shown"_s);
    QTest::keyClick(filterBox(), Qt::Key_Escape);
    EXPECT_EQ(QApplication::focusWidget(), &grid()) << "an empty box hands on to the grid";
}

// A header click sorts by its column, a second the other way round; the
// header's menu sorts by state; a result changes its row in place.
TEST_F(GridTest, AHeaderClickSortsAndASecondReverses)
{
    const QList<qint16> ids
        = addSites({u"https://c.example/"_s, u"https://a.example/"_s, u"https://b.example/"_s});
    markChecked(ids[0], true);
    markChecked(ids[1], false);
    markChecked(ids[2], true);
    // The counts are written straight to the database before the window opens: c gets 5, b gets 1
    // and a stays at 0.
    database().connection().run(u"update sites set success = 5 where idSite = ?"_s, {ids[0]});
    database().connection().run(u"update sites set success = 1 where idSite = ?"_s, {ids[2]});
    openActive();
    const QStringList byUrl{
        u"https://a.example/"_s, u"https://b.example/"_s, u"https://c.example/"_s};

    clickHeader(1);
    EXPECT_EQ(urlsShown(), byUrl);
    clickHeader(1);
    EXPECT_EQ(urlsShown(), (QStringList{byUrl[2], byUrl[1], byUrl[0]}));
    // The rows stand in descending address order here, so getting a, b, c proves that the new
    // column was sorted, and in ascending order.
    clickHeader(2);
    EXPECT_EQ(urlsShown(), (QStringList{byUrl[0], byUrl[1], byUrl[2]})) << "Up: 0, 1, 5";

    // A new result does not move the selected row away.
    clickRow(0, Qt::ControlModifier);
    // This is a copy, so the changes below reach the grid only through the refresh call. With 9
    // the row would belong last in the current sort, which makes staying at row 0 meaningful.
    Site recorded = *window->store().site(ids[1]);
    recorded.success = 9;
    recorded.status = true;
    window->refreshSiteRowSoon(recorded);
    QCoreApplication::processEvents();
    EXPECT_EQ(cell(0, 1), byUrl[0]);
    EXPECT_EQ(cell(0, 2), u"9"_s);
    EXPECT_EQ(grid().selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(grid().selectionModel()->selectedRows().constFirst().row(), 0);

    // By state: the down site first, then again the other way round.
    window->store().setStatus(ids[1], false);
    window->init();
    QHeaderView *header = grid().horizontalHeader();
    // The same menu action is triggered twice: the first round expects the down site in row 0, the
    // second in row 2, the last of three.
    for (const bool reversed : {false, true}) {
        QContextMenuEvent request(QContextMenuEvent::Mouse, QPoint(20, 5));
        QCoreApplication::sendEvent(header->viewport(), &request);
        QMenu *menu = header->findChild<QMenu *>(u"headerMenu"_s);
        ASSERT_NE(menu, nullptr);
        menuAction(menu, "actSortByState")->trigger();
        menu->close();
        processPendingEvents();
        EXPECT_EQ(cell(reversed ? 2 : 0, 1), byUrl[0]) << "the down site";
    }
}

// A plain left click opens the editor on its row, as before; Ctrl and Shift
// select, Ctrl+A selects every row; a selected row keeps its state colour.
TEST_F(GridTest, CtrlShiftAndCtrlASelectManyAndAPlainClickStillOpens)
{
    const QList<qint16> ids = addSites({u"https://a.example/"_s, u"https://b.example/"_s,
        u"https://c.example/"_s, u"https://d.example/"_s});
    markChecked(ids[1], false);
    openActive();

    clickRow(0, Qt::ControlModifier);
    clickRow(2, Qt::ControlModifier);
    EXPECT_EQ(siteEditor(), nullptr);
    // Takes the ids from column 0 and sorts them, so the comparisons do not depend on the order in
    // which rows were selected.
    const auto selected = [this] {
        QList<qint16> list;
        for (const QModelIndex &row : grid().selectionModel()->selectedRows())
            list << static_cast<qint16>(cell(row.row(), 0).toInt());
        std::sort(list.begin(), list.end());
        return list;
    };
    EXPECT_EQ(selected(), (QList<qint16>{ids[0], ids[2]}));
    clickRow(3, Qt::ShiftModifier);
    EXPECT_TRUE(selected().contains(ids[2]) && selected().contains(ids[3]))
        << "Shift extends from the last row clicked";

    // The down row keeps its red when selected: the selection is a frame.
    clickRow(1, Qt::ControlModifier);
    ASSERT_TRUE(grid().selectionModel()->isRowSelected(1));
    grid().viewport()->repaint();
    const QImage picture = grid().viewport()->grab().toImage();
    const QRect url = cellRect(1, 1);
    // Sampled 3 pixels above the cell's centre for the inside, and on the cell's top edge below
    // for the frame.
    EXPECT_EQ(picture.pixelColor(url.center().x(), url.center().y() - 3), red)
        << "the state colour shows inside the frame";
    EXPECT_NE(picture.pixelColor(url.center().x(), url.top()), red) << "the frame";
    const QRect up = cellRect(1, 2);
    EXPECT_EQ(picture.pixelColor(up.center().x() + 8, up.center().y() - 3), QColor(Qt::white))
        << "a cell without a state colour stays white, not in the highlight colour";

    grid().setFocus();
    QTest::keyClick(&grid(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(selected(), ids);

    // A plain click also replaces the selection: all four rows were selected, and only this one
    // remains.
    clickRow(2);
    ASSERT_NE(siteEditor(), nullptr);
    EXPECT_EQ(siteEditor()->idSite(), ids[2]);
    EXPECT_EQ(selected(), QList<qint16>{ids[2]});
}

// The menu's actions and their keys act on every row selected.
TEST_F(GridTest, TheActionsActOnEveryRowSelected)
{
    const QList<qint16> ids
        = addSites({u"https://a.example/"_s, u"https://b.example/"_s, u"https://c.example/"_s});
    openActive();
    clickRow(0, Qt::ControlModifier);
    clickRow(2, Qt::ControlModifier);
    // The first and third sites are acted on; the second stays unselected and shows that an action
    // does not spill over.
    const QList<qint16> chosen{ids[0], ids[2]};
    // Reads the site from the store on each call, so every check sees the latest state. The result
    // is dereferenced, so the id must still exist.
    const auto stored = [this](qint16 id) { return *window->store().site(id); };

    QMenu *menu = menuOn(2);
    ASSERT_NE(menu, nullptr);
    QStringList captions;
    for (QAction *action : menu->actions())
        if (!action->isSeparator())
            captions << action->text();
    // Compares the full list in order, so adding, renaming or moving a menu entry means changing
    // this list too.
    EXPECT_EQ(captions,
        (QStringList{u"Activate"_s, u"Deactivate"_s, u"Set Interval..."_s, u"Set Tags..."_s,
            u"Check Now"_s, u"Delete"_s, u"Accept This Page"_s, u"Snooze alerts for 1 hour"_s,
            u"Snooze alerts until tomorrow 08:00"_s, u"Snooze alerts until I resume"_s,
            u"Resume alerts"_s}));
    menuAction(menu, "actDeactivate")->trigger();
    menu->close();
    for (const qint16 id : chosen)
        EXPECT_FALSE(stored(id).active) << id;
    EXPECT_TRUE(stored(ids[1]).active);
    EXPECT_EQ(cellColour(rowOf(ids[0]), 1), grey);

    // The keys, with the rows still selected after the refill.
    grid().setFocus();
    // With Shift this activates the selected sites; Ctrl+A alone would select every row.
    QTest::keyClick(&grid(), Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    for (const qint16 id : chosen)
        EXPECT_TRUE(stored(id).active) << id;
    // The answer is queued before the key press, because the question is asked while the key is
    // being handled.
    ValueQuestion::setNextAnswers({45});
    QTest::keyClick(&grid(), Qt::Key_I, Qt::ControlModifier);
    EXPECT_EQ(
        ValueQuestion::askedLabels(), QStringList{u"Minutes between two checks of the 2 sites:"_s});
    // The blanks around the text are there to be trimmed: " eu, shop " is stored as "eu, shop".
    ValueQuestion::setNextAnswers({u" eu, shop "_s});
    QTest::keyClick(&grid(), Qt::Key_T, Qt::ControlModifier);
    for (const qint16 id : chosen) {
        EXPECT_EQ(stored(id).interval, 45) << id;
        EXPECT_EQ(stored(id).tags, u"eu, shop"_s) << id;
    }
    EXPECT_EQ(stored(ids[1]).interval, 1);
    EXPECT_TRUE(stored(ids[1]).tags.isEmpty());
    // An invalid QVariant stands for a cancelled question.
    ValueQuestion::setNextAnswers({QVariant()});
    QTest::keyClick(&grid(), Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(stored(ids[0]).tags, u"eu, shop"_s) << "a cancel changes nothing";

    // One question naming how many; No keeps them, Yes deletes them.
    MessageBox::setNextAnswers({false});
    QTest::keyClick(&grid(), Qt::Key_Delete);
    EXPECT_EQ(window->store().sites().size(), 3);
    MessageBox::setNextAnswers({true});
    QTest::keyClick(&grid(), Qt::Key_Delete);
    processPendingEvents();
    // The text appears twice because the question was asked for both the No and the Yes.
    EXPECT_EQ(MessageBox::shownTexts(),
        (QStringList{
            u"Do You Want To Delete These 2 Sites?"_s, u"Do You Want To Delete These 2 Sites?"_s}));
    EXPECT_EQ(urlsShown(), QStringList{u"https://b.example/"_s});
}

// Check Now checks the sites selected at once, inactive ones too.
TEST_F(GridTest, CheckNowChecksTheSitesSelected)
{
    HttpServer web;
    ASSERT_TRUE(web.isListening());
    const QList<qint16> ids
        = addSites({web.url(u"/one"_s), web.url(u"/two"_s), web.url(u"/three"_s)});
    changeSite(database(), ids[2], [](Site &site) { site.active = false; });
    openActive();
    int passes = 0;
    QObject::connect(
        &window->engine(), &CheckEngine::passFinished, window.get(), [&] { ++passes; });
    clickRow(1, Qt::ControlModifier);
    clickRow(2, Qt::ControlModifier);

    grid().setFocus();
    QTest::keyClick(&grid(), Qt::Key_R, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return passes == 1; }));

    // The first site is active but not selected, so no request shows that the pass covered the
    // selection and not all active sites.
    EXPECT_EQ(web.requestCount(u"/one"_s), 0);
    EXPECT_EQ(web.requestCount(u"/two"_s), 1);
    EXPECT_EQ(web.requestCount(u"/three"_s), 1);
    EXPECT_EQ(cell(rowOf(ids[1]), 2), u"1"_s);
    EXPECT_EQ(cellColour(rowOf(ids[1]), 1), green);
}

// Import... shows what the file's import adds and skips and why; Import adds
// the sites, Cancel none.
TEST_F(GridTest, ImportShowsAPreviewAndAddsOnlyOnConfirmation)
{
    // Already in the list before the import, so the file's line with the same address must be
    // skipped as a duplicate.
    addSite(u"https://have.example/"_s);
    const QString path = dir.file(u"monitors.csv"_s);
    {
        // The inner block closes the file at its end, so the content is written out before the
        // import reads it.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // One line for each outcome: a new address, a type that is not imported, and a duplicate.
        // The Port heading brings the note.
        file.write("Type,URL/IP,Port\nHTTP(s),https://new.example/,\nPing,10.0.0.1,\n"
                   "HTTP(s),https://have.example/,\n");
    }
    openActive();

    // Cancel comes first so that both rounds see the same preview; after a confirmed import,
    // new.example would be listed as a duplicate.
    for (const bool confirm : {false, true}) {
        SCOPED_TRACE(confirm);
        FileDialog::setNextFileName(path);
        control<QPushButton>(window, "btnImport")->click();
        QWidget *preview = window->findChild<QWidget *>(u"frmImport"_s);
        ASSERT_NE(preview, nullptr);
        const auto *lines = control<QListWidget>(preview, "lstImport");
        QStringList texts;
        for (int i = 0; i < lines->count(); ++i)
            texts << lines->item(i)->text();
        EXPECT_EQ(texts,
            (QStringList{u"NOTE column \"Port\" is not imported"_s, u"ADD https://new.example/"_s,
                u"SKIP 10.0.0.1: not http or https (type \"Ping\")"_s,
                u"SKIP https://have.example/: already in the list with the same method"_s}));
        EXPECT_EQ(control<QLabel>(preview, "lblImportSummary")->text(),
            u"1 site will be added, 2 skipped."_s);
        control<QPushButton>(preview, confirm ? "btnImportSites" : "btnCancel")->click();
        processPendingEvents();
        EXPECT_EQ(window->store().sites().size(), confirm ? 2 : 1);
        EXPECT_EQ(rows(), confirm ? 2 : 1);
    }
    EXPECT_EQ(status(), u"1 site imported"_s);
}

} // namespace
} // namespace sentrel::test
