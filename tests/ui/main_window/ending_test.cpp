// The window ending for good while alerts are grouped: the alerts gathered in
// the open group go out before the program ends, however it ends (Quit, the
// window closed, the session ending, from the window or the tray), within a
// deadline; with nothing gathered it ends at once, as it always did.
#include "support/refused_port.h"
#include "support/smtp_server.h"
#include "ui/main_window/main_window_fixture.h"
#include "ui/main_window/tray_icon.h"

#include <QEvent>
#include <QSystemTrayIcon>

#include <functional>
#include <ostream>

using namespace Qt::Literals::StringLiterals;

namespace sentrel::test {
namespace {

// The application told to quit, as the desktop tells it when the session ends.
void endSession(master &)
{
    QEvent quit(QEvent::Quit);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &quit);
}

class EndingTest : public MasterTest
{
protected:
    EndingTest() { EXPECT_TRUE(mailServer.isListening()); }

    // Two sites that cannot be reached, alerting one address by mail through
    // the fixture, with alerts grouped for groupSeconds.
    void addDownSites(int groupSeconds, bool closeToTray = false)
    {
        for (const QString &path : {u"/a"_s, u"/b"_s})
            alertByMail(addSite(refused.url(path)), mailServer.port());
        changeSettings(database(), [&](Settings &values) {
            values.alertGroupSeconds = groupSeconds;
            values.closeToTray = closeToTray;
        });
    }

    // Opens the window shown (in the tray when asked), counts its endings, and
    // runs one pass over the sites.
    void openAndCheckOnce(bool inTray = false)
    {
        openShown();
        QObject::connect(window.get(), &master::ended, window.get(), [this] { ++endings; });
        if (inTray) {
            window->trayIcon()->icon().show(); // as a desktop with a tray shows it
            window->close();
            ASSERT_FALSE(window->isVisible());
            ASSERT_EQ(endings, 0) << "closed to the tray";
        }
        int passes = 0;
        QObject::connect(&window->engine(), &CheckEngine::passFinished, window.get(),
            [&passes] { ++passes; });
        window->engine().startChecking();
        ASSERT_TRUE(waitUntil([&] { return passes == 1; }));
        window->engine().stopChecking();
        ASSERT_TRUE(waitUntil([&] { return !window->engine().isChecking(); }));
    }

    SmtpServer mailServer;
    RefusedPort refused;
    int endings = 0;
};

struct EndingCase
{
    const char *name;
    bool inTray; // the window was closed to the tray before
    std::function<void(master &)> end;
};

void PrintTo(const EndingCase &c, std::ostream *os)
{
    *os << c.name;
}

class EndingWayTest : public EndingTest, public ::testing::WithParamInterface<EndingCase>
{
};

// The group's mail goes out as the window ends: it hides at once, and the
// program ends once the mail has gone, the store released.
TEST_P(EndingWayTest, TheGatheredAlertsGoOutBeforeTheEnd)
{
    const EndingCase &way = GetParam();
    addDownSites(60, way.inTray);
    openAndCheckOnce(way.inTray);
    processPendingEvents();
    ASSERT_TRUE(mailServer.mails().isEmpty()) << "gathered, not before the group's time";

    way.end(*window);
    EXPECT_FALSE(window->isVisible()) << "hidden at once";
    EXPECT_EQ(endings, 0) << "the group's mail first";
    ASSERT_TRUE(waitUntil([&] { return endings > 0; }));
    EXPECT_EQ(endings, 1);
    ASSERT_EQ(mailServer.mails().size(), 1);
    const SmtpMail mail = mailServer.lastMail();
    EXPECT_EQ(mail.header("Subject"), "2 WEB SITES ARE DOWN - message from sentrel");
    EXPECT_EQ(mail.rcptTo, QList<QByteArray>{"ops@example.org"});
    for (const QString &path : {u"/a"_s, u"/b"_s})
        EXPECT_TRUE(mail.body().contains(refused.url(path).toUtf8())) << mail.body().toStdString();
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(window->trayIcon()->isShown());
    processPendingEvents();
    EXPECT_EQ(mailServer.mails().size(), 1);
}

INSTANTIATE_TEST_SUITE_P(Ways, EndingWayTest,
    ::testing::Values(EndingCase{"Quit", false, [](master &window) { window.quit(); }},
        EndingCase{"ClosedWithoutTray", false, [](master &window) { window.close(); }},
        EndingCase{"SessionEnds", false, endSession},
        EndingCase{"QuitFromTheTray", true, [](master &window) { window.quit(); }},
        EndingCase{"SessionEndsInTheTray", true, endSession}),
    [](const ::testing::TestParamInfo<EndingCase> &info) {
        return std::string(info.param.name);
    });

// A mail server that never answers holds up the end no longer than the
// deadline on the clock.
TEST_F(EndingTest, AMailServerThatNeverAnswersHoldsUpTheEndTenSecondsAtMost)
{
    mailServer.setSilent(true);
    addDownSites(60);
    openAndCheckOnce();
    window->quit();
    ASSERT_TRUE(waitUntil([&] { return mailServer.connectionCount() == 1; }));
    processPendingEvents();
    EXPECT_EQ(endings, 0) << "the mail is under way";
    clock.advanceSeconds(10);
    ASSERT_TRUE(waitUntil([&] { return endings > 0; }));
    EXPECT_EQ(endings, 1);
    EXPECT_TRUE(mailServer.mails().isEmpty());
}

struct NothingGatheredCase
{
    const char *name;
    int groupSeconds;
    bool sitesDown; // a pass has found two sites down first
};

void PrintTo(const NothingGatheredCase &c, std::ostream *os)
{
    *os << c.name;
}

class NothingGatheredTest : public EndingTest,
                            public ::testing::WithParamInterface<NothingGatheredCase>
{
};

// With nothing gathered, Quit ends the program at once, as it always did.
TEST_P(NothingGatheredTest, QuitEndsAtOnce)
{
    const NothingGatheredCase &given = GetParam();
    if (given.sitesDown) {
        addDownSites(given.groupSeconds);
        openAndCheckOnce();
        ASSERT_TRUE(waitUntil([&] { return mailServer.mails().size() == 2; }))
            << "each alert at once";
    } else {
        changeSettings(database(), [&](Settings &values) {
            values.alertGroupSeconds = given.groupSeconds;
        });
        openShown();
        QObject::connect(window.get(), &master::ended, window.get(), [this] { ++endings; });
    }
    window->quit();
    EXPECT_EQ(endings, 1);
    EXPECT_FALSE(window->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Cases, NothingGatheredTest,
    ::testing::Values(NothingGatheredCase{"GroupingOnNoAlert", 60, false},
        NothingGatheredCase{"GroupingOffAlertsSent", 0, true}),
    [](const ::testing::TestParamInfo<NothingGatheredCase> &info) {
        return std::string(info.param.name);
    });

} // namespace
} // namespace sentrel::test
