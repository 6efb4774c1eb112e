// Takes a picture of the whole screen with each of Sentrel's windows open in
// turn, the main window pushed into the screen's lower right corner, so that a
// reader sees whether each opens whole and inside the screen:
// sentrel-dialog-screenshots RESOURCES OUTPUT_DIRECTORY [FONT POINTS], FONT and
// POINTS the application's font, as a desktop may set it. Run under a virtual X
// display of the size to try, e.g. xvfb-run -s "-screen 0 1366x768x24".
#include "base/clock.h"
#include "base/timestamp.h"
#include "fresh_program_directory.h"
#include "store/password_protector.h"
#include "store/sqlite_connection.h"
#include "ui/main_window/main_window.h"
#include "store/store.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTreeWidget>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <cstdlib>

using namespace sentrel;

namespace {

// The newest visible top-level window of the application with this object name.
QWidget *windowNamed(const QString &name)
{
    QWidget *found = nullptr;
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window->isVisible() && window->objectName() == name)
            found = window;
    // Null when no visible window has the name, which main uses to leave out the picture of a
    // window that did not open.
    return found;
}

// Presses a button found by its object name and hands back the window it opened, or null. click()
// returns only after the connected slots have run, so the opened window must already be visible by
// then, and the slot must not block until that window closes. The window passed in must contain a
// QPushButton with that name.
QWidget *clickIn(QWidget *window, const char *button, const QString &opened)
{
    window->findChild<QPushButton *>(QLatin1String(button))->click();
    QWidget *shown = windowNamed(opened);
    if (shown)
        QTest::qWaitForWindowExposed(shown);
    return shown;
}

// Saves the whole screen under the given name and prints the size and position of the window it
// belongs to. The printout is only information: the picture is taken even if no window matches,
// and the result is false only when the file cannot be written.
bool shoot(const QString &directory, const QString &name)
{
    // Keeps the event loop running meanwhile, so that pending layout and painting reach the screen
    // before it is grabbed.
    QTest::qWait(300);
    QWidget *shown = nullptr;
    // Matching by prefix lets several pictures share a window: "site-exact" and "site-status" both
    // find the window named "site".
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window->isVisible() && name.startsWith(window->objectName()))
            shown = window;
    if (shown) {
        const QRect frame = shown->frameGeometry();
        std::printf("%s: %dx%d at %d,%d, smallest %dx%d\n", qPrintable(name), frame.width(),
            frame.height(), frame.x(), frame.y(), shown->minimumSizeHint().width(),
            shown->minimumSizeHint().height());
    }
    const QString path = QDir(directory).filePath(name + QStringLiteral(".png"));
    // Window 0 stands for the entire screen, so other open windows and anything cut off at an edge
    // show up too.
    if (!QGuiApplication::primaryScreen()->grabWindow(0).save(path))
        return false;
    std::printf("wrote %s\n", qPrintable(path));
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc != 3 && argc != 5) {
        std::fprintf(
            stderr, "usage: sentrel-dialog-screenshots RESOURCES OUTPUT_DIRECTORY [FONT POINTS]\n");
        return 2;
    }
    // Set before any widget exists, so that every window is laid out with this font from the
    // start.
    if (argc == 5)
        QApplication::setFont(QFont(QString::fromLocal8Bit(argv[3]), std::atoi(argv[4])));
    const QString resources = QString::fromLocal8Bit(argv[1]);
    const QString output = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(output);
    QTemporaryDir programDirectory;
    copyResources(resources, programDirectory);
    // The same key goes to the store filled below and to the main window, which opens the same
    // directory.
    const QByteArray key = PasswordProtector::generateKey();
    qint16 id = 0;
    {
        // Lives only to the end of this block, so it is gone before the main window opens the
        // directory.
        m store(programDirectory.path(), PasswordProtector(key), Clock::system());
        id = store.addSite();
        store.updateSites(id, QStringLiteral("https://intranet.example.org/login"),
            QStringLiteral("get"), true, 10, true, QStringLiteral("ops@example.org"), QString(),
            QString());
        for (int variable = 0; variable < 3; ++variable)
            store.addPostVars(id, QStringLiteral("name%1").arg(variable), QStringLiteral("value"));
        store.updateContentCompare(id, QStringLiteral("<html>\n<p>the first page</p>\n</html>"));
        store.updateContentCompare(id, QStringLiteral("<html>\n<p>the reference</p>\n</html>"));
        // This page differs from the reference above only in the second of its three lines.
        store.testSite(id, QStringLiteral("<html>\n<p>the page</p>\n</html>"), 0, QString(), 200);
        // What a failed check kept, as the counters dialog lists it.
        Evidence evidence;
        evidence.idSite = id;
        // Three hours is 180 minutes, which places this at the first failed check of the outage
        // logged below.
        evidence.at = QDateTime::currentDateTimeUtc().addSecs(-3 * 3600);
        evidence.httpStatus = 503;
        evidence.statusLine = QStringLiteral("HTTP/1.1 503 Service Unavailable");
        evidence.headers = "Server: nginx\r\nContent-Type: text/html\r\nRetry-After: 120\r\n"
                           "Set-Cookie: [hidden]\r\n";
        evidence.body = "<html>\n<p>Down for maintenance</p>\n</html>";
        evidence.bodyBytes = evidence.body.size();
        evidence.reason = QStringLiteral("content differs");
        evidence.remoteAddress = QStringLiteral("192.0.2.7:443");
        evidence.responseMs = 212;
        store.keepEvidence(evidence);
        // Six hours of checks every ten minutes, with an hour's outage.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // Gives 37 rows, oldest first. Those from 180 to 120 minutes ago, both included, are down:
        // seven in a row.
        for (int minutesAgo = 360; minutesAgo >= 0; minutesAgo -= 10) {
            const bool up = minutesAgo < 120 || minutesAgo > 180;
            // Plain SQL lets each row carry its own past time. Response times cycle between 80 and
            // 130: 360 minutes ago gives 80 + 2520 % 60 = 80, and 350 gives 80 + 2450 % 60 = 130.
            // A failed check has no response time, so it stores null.
            store.connection().run(QStringLiteral("insert into log (idSite, url, status, errCode,"
                                                  " dateStamp, responseMs) values (?,?,?,?,?,?)"),
                {id, QStringLiteral("https://intranet.example.org/login"), up, up ? 0 : 12002,
                    timestamp::toStored(now.addSecs(-60 * minutesAgo)),
                    up ? QVariant(80 + (minutesAgo * 7) % 60) : QVariant()});
        }
    }

    master::Setup setup;
    setup.programDirectory = programDirectory.path();
    setup.passwordKey = key;
    master window(setup);
    window.show();
    QTest::qWaitForWindowExposed(&window);
    // The frame's size is reliable only once the window is exposed, hence the wait before this.
    // QRect::right() is left + width - 1, so on a 1366 wide area a 400 wide frame starts at 965
    // and ends at 1364, one pixel inside the edge.
    const QRect room = window.screen()->availableGeometry();
    window.move(room.right() - window.frameGeometry().width(),
        room.bottom() - window.frameGeometry().height());
    bool ok = shoot(output, QStringLiteral("master"));

    QTest::mouseClick(window.findChild<QWidget *>(QStringLiteral("lblReportLink")), Qt::LeftButton);
    if (QWidget *report = windowNamed(QStringLiteral("frmReport"))) {
        QTest::qWaitForWindowExposed(report);
        // shoot stands left of && so that it still runs after an earlier picture has failed.
        ok = shoot(output, QStringLiteral("frmReport")) && ok;
        report->close();
    }

    window.openSetup();
    if (QWidget *setupDialog = windowNamed(QStringLiteral("frmControl"))) {
        ok = shoot(output, QStringLiteral("frmControl")) && ok;
        setupDialog->hide();
    }
    // The order must follow the values of CompareMode, because the index is cast to it below.
    const char *modes[] = {"exact", "ignore", "contains", "status"};
    for (int mode = 0; mode < 4; ++mode) {
        Site stored = *window.store().site(id);
        stored.compare.mode = static_cast<CompareMode>(mode);
        // Saved before editSite, so that the editor opens on the changed mode.
        window.store().saveSite(stored);
        window.editSite(id);
        QWidget *editor = windowNamed(QStringLiteral("site"));
        ok = shoot(output, QStringLiteral("site-") + QLatin1String(modes[mode])) && ok;
        // The first three editors are closed so that the next search for "site" finds the new one.
        // The last stays open, as the remaining dialogs are opened from it.
        if (mode < 3) {
            editor->close();
            continue;
        }
        if (QWidget *counters = clickIn(editor, "btnCounters", QStringLiteral("frmCounters"))) {
            auto *list = counters->findChild<QTreeWidget *>(QStringLiteral("lstEvidence"));
            // Gives the compare button pressed below a current row to work on.
            list->setCurrentItem(list->topLevelItem(0));
            ok = shoot(output, QStringLiteral("frmCounters")) && ok;
            if (clickIn(counters, "btnCompareEvidence", QStringLiteral("frmDifference")))
                ok = shoot(output, QStringLiteral("frmDifference")) && ok;
            counters->findChild<QPushButton *>(QStringLiteral("btnCancel"))->click();
        }
        if (QWidget *content = clickIn(editor, "btnContent", QStringLiteral("frmContent"))) {
            content->findChild<QPushButton *>(QStringLiteral("btnShowDifference"))->click();
            ok = shoot(output, QStringLiteral("frmContent")) && ok;
            content->findChild<QPushButton *>(QStringLiteral("btnCancel"))->click();
        }
        if (QWidget *maintenance
            = clickIn(editor, "btnAddMaintenance", QStringLiteral("maintenanceWindow"))) {
            ok = shoot(output, QStringLiteral("maintenanceWindow")) && ok;
            maintenance->findChild<QPushButton *>(QStringLiteral("btnCancel"))->click();
        }
        auto *grid = editor->findChild<QTableWidget *>(QStringLiteral("grid1"));
        // visualItemRect answers in the viewport's coordinates, so the click must go to the
        // viewport and not to the table itself. The table needs at least one row here.
        const QPoint row = grid->visualItemRect(grid->item(0, 0)).center();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, row);
        if (windowNamed(QStringLiteral("newPostVar")))
            ok = shoot(output, QStringLiteral("newPostVar")) && ok;
    }
    return ok ? 0 : 1;
}
