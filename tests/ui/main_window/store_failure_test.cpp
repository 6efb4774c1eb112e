// The window while the store fails to record results and nobody is at the
// screen: its notice holds up no check, and one is open at a time.
#include "ui/main_window/main_window_fixture.h"

#include "store/sqlite_connection.h"
#include "support/http_server.h"

#include <QMessageBox>
#include <QTimer>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace sentrel::test {
namespace {

class StoreFailureTest : public MasterTest
{
protected:
    StoreFailureTest()
    {
        EXPECT_TRUE(server.isListening());
        // The notice as a user meets it: a real box on the screen.
        MessageBox::setTesting(false);
    }

    QList<QMessageBox *> openNotices() const
    {
        QList<QMessageBox *> open;
        for (QMessageBox *box : window->findChildren<QMessageBox *>())
            if (box->isVisible())
                open << box;
        return open;
    }

    // Another program takes the database's write lock, or lets it go.
    void lock()
    {
        other = std::make_unique<SqliteConnection>();
        other->open(window->store().databasePath());
        other->execute(u"BEGIN EXCLUSIVE"_s);
    }
    void unlock() { other.reset(); }

    HttpServer server;
    std::unique_ptr<SqliteConnection> other;
};

// Another program locks the database for 24 s, then, once results are recorded
// again, a second time. Time moves a second at a turn of the event loop,
// between passes, under whatever box is open; nobody answers the notice. The
// checks retry a minute after each failure and record again; the second
// failure, with the first notice still open, opens none.
TEST_F(StoreFailureTest, TheNoticeHoldsUpNoCheckAndASecondFailureOpensNoSecondNotice)
{
    const qint16 id = addSite(server.url(u"/page"_s));
    openShown();
    window->store().connection().execute(u"PRAGMA busy_timeout = 0"_s);
    lock();

    QDateTime failedAt; // when the notice opened
    QList<qint64> recordedAt; // the results recorded, in seconds after that
    int failures = 0;
    qint64 secondFailureAt = -1;
    int mostOpen = 0;
    bool dismissed = false;
    QString notice;
    bool done = false;
    const auto second = [&] { return failedAt.secsTo(clock.nowUtc()); };
    QObject::connect(&window->engine(), &CheckEngine::siteChecked, window.get(), [&] {
        recordedAt << second();
        if (recordedAt.size() == 1)
            lock();
    });
    QObject::connect(&window->engine(), &CheckEngine::failed, window.get(), [&] {
        if (++failures == 2)
            secondFailureAt = second();
    });
    QTimer hand;
    hand.setInterval(0);
    QObject::connect(&hand, &QTimer::timeout, window.get(), [&] {
        const QList<QMessageBox *> open = openNotices();
        mostOpen = std::max(mostOpen, static_cast<int>(open.size()));
        if (!failedAt.isValid()) {
            if (!open.isEmpty()) {
                failedAt = clock.nowUtc();
                notice = open.constFirst()->text();
            }
            return;
        }
        dismissed = dismissed || open.isEmpty();
        if (window->engine().isChecking())
            return;
        clock.advanceSeconds(1);
        if (second() == 24 || (secondFailureAt >= 0 && second() == secondFailureAt + 24))
            unlock();
        window->engine().tmrCheckSitesTick();
        if (recordedAt.size() == 2 || second() >= 400) {
            hand.stop();
            dismissed = dismissed || openNotices().isEmpty();
            for (QMessageBox *box : openNotices())
                box->reject(); // a box that holds the checks up is let go
            done = true;
        }
    });
    hand.start();

    QTest::mouseClick(pictureButton("imgStart"), Qt::LeftButton);
    window->engine().tmrCheckSites().stop(); // the hand ticks
    ASSERT_TRUE(waitUntil([&] { return done; }));
    processPendingEvents();

    EXPECT_TRUE(notice.contains(u"database is locked"_s)) << notice.toStdString();
    ASSERT_EQ(recordedAt.size(), 2);
    EXPECT_EQ(recordedAt[0], 60);
    EXPECT_EQ(recordedAt[1], secondFailureAt + 60);
    EXPECT_EQ(failures, 2);
    EXPECT_EQ(mostOpen, 1);
    EXPECT_FALSE(dismissed) << "the first notice stayed open throughout";
    EXPECT_EQ(window->store().site(id)->success, 2);
    EXPECT_EQ(cell(rowOf(id), 2), u"2"_s);
}

} // namespace
} // namespace sentrel::test
