// The main window's picture buttons and their pictures, New, Setup, the two
// links, and Start and Stop driving a real check pass.
#include "ui/main_window/main_window_fixture.h"

#include "base/certificate_fingerprint.h"
#include "base/timestamp.h"
#include "support/http_server.h"
#include "support/smtp_server.h"
#include "support/test_certificate.h"
#include "ui/main_window/picture_button.h"
#include "ui/main_window/tray_icon.h"
#include "ui/setup/setup_dialog.h"
#include "ui/site_editor/site_editor.h"
#include "ui/widgets/clickable_label.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QSystemTrayIcon>

#include <array>
#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace sentrel::test {
namespace {

QImage pictureOf(const PictureButton *button)
{
    return button->pixmap().toImage().convertToFormat(QImage::Format_RGB32);
}

class PictureButtonTest : public MasterTest
{
protected:
    std::array<PictureButton *, 4> buttons() const
    {
        return {pictureButton("imgStart"), pictureButton("imgStop"), pictureButton("imgNew"),
            pictureButton("imgSetup")};
    }

    void writePicture(const QString &name, QSize size, const QColor &colour)
    {
        QDir(dir.path()).mkpath(u"images"_s);
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        ASSERT_TRUE(image.save(dir.file(u"images/"_s + name), "BMP"));
    }

    int siteCount() { return static_cast<int>(window->store().sites().size()); }
};

struct PressCase
{
    const char *name;
    Qt::MouseButton button;
    bool releasedOnThePicture;
    bool runsTheAction;
};

void PrintTo(const PressCase &c, std::ostream *os)
{
    *os << c.name;
}

class PicturePressTest : public PictureButtonTest, public ::testing::WithParamInterface<PressCase>
{
};

// Every button shows its pressed picture while any mouse button is down and its
// normal one after; only a left click completed on the picture runs the action.
TEST_P(PicturePressTest, ShowsThePressedPictureWhileDown)
{
    const PressCase &c = GetParam();
    openShown();

    const char *names[4] = {"start", "stop", "new", "setup"};
    for (int b = 0; b < 4; ++b) {
        PictureButton *button = buttons()[b];
        SCOPED_TRACE(names[b]);
        const QImage normal = pictureOf(button);
        const QPoint inside = button->rect().center();
        QTest::mousePress(button, c.button, {}, inside);
        EXPECT_TRUE(button->isPressedPictureShown());
        EXPECT_NE(pictureOf(button), normal);
        QTest::mouseRelease(button, c.button, {},
            c.releasedOnThePicture ? inside : QPoint(button->width() + 30, inside.y()));
        EXPECT_FALSE(button->isPressedPictureShown());
        EXPECT_EQ(pictureOf(button), normal);
    }
    processPendingEvents();

    // Start then Stop leave monitoring off either way; New and Setup leave their windows.
    EXPECT_FALSE(window->engine().isRunning());
    EXPECT_EQ(status() == u"Stopped."_s, c.runsTheAction) << status().toStdString();
    EXPECT_EQ(siteCount(), c.runsTheAction ? 1 : 0);
    EXPECT_EQ(siteEditor() != nullptr, c.runsTheAction);
    EXPECT_EQ(setupDialog() != nullptr, c.runsTheAction);
}

INSTANTIATE_TEST_SUITE_P(Presses, PicturePressTest,
    ::testing::Values(PressCase{"Left", Qt::LeftButton, true, true},
        PressCase{"Right", Qt::RightButton, true, false},
        PressCase{"Middle", Qt::MiddleButton, true, false},
        PressCase{"LeftReleasedOffThePicture", Qt::LeftButton, false, false}),
    [](const auto &info) { return std::string(info.param.name); });

struct MissingCase
{
    const char *name;
    std::function<void(const QString &images)> prepare;
};

void PrintTo(const MissingCase &c, std::ostream *os)
{
    *os << c.name;
}

class MissingPictureTest : public PictureButtonTest,
                           public ::testing::WithParamInterface<MissingCase>
{
};

// Without usable files each button shows its built-in pictures and still works.
TEST_P(MissingPictureTest, ShowsTheBuiltInPictures)
{
    GetParam().prepare(dir.file(u"images"_s));
    openShown();

    const QSize builtIn[4] = {{61, 22}, {57, 24}, {57, 22}, {67, 24}};
    for (int b = 0; b < 4; ++b) {
        PictureButton *button = buttons()[b];
        SCOPED_TRACE(b);
        EXPECT_EQ(button->pixmap().size(), builtIn[b]);
        const QImage normal = pictureOf(button);
        QTest::mousePress(button, Qt::RightButton);
        EXPECT_EQ(button->pixmap().size(), builtIn[b]);
        EXPECT_NE(pictureOf(button), normal);
        QTest::mouseRelease(button, Qt::RightButton);
        EXPECT_EQ(pictureOf(button), normal);
    }
    QTest::mouseClick(pictureButton("imgNew"), Qt::LeftButton);
    EXPECT_EQ(siteCount(), 1);
    EXPECT_TRUE(MessageBox::shownTexts().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Files, MissingPictureTest,
    ::testing::Values(MissingCase{"NoImagesDirectory", [](const QString &) {}},
        MissingCase{"EmptyImagesDirectory", [](const QString &images) { QDir().mkpath(images); }},
        MissingCase{"UnreadableFiles",
            [](const QString &images) {
                QDir().mkpath(images);
                for (const char *name :
                    {"start", "starth", "stop", "stoph", "new", "newh", "setup", "setuph"}) {
                    QFile file(images + u'/' + QLatin1String(name) + u".bmp"_s);
                    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                    file.write("BM not really a bitmap");
                }
            }}),
    [](const auto &info) { return std::string(info.param.name); });

// The pictures come from the files on every press and release, so a file
// replaced while the program runs shows at the next press.
TEST_F(PictureButtonTest, ReadsThePictureFilesOnEveryPressAndRelease)
{
    writePicture(u"start.bmp"_s, {40, 30}, Qt::blue);
    openShown();
    PictureButton *start = pictureButton("imgStart");
    EXPECT_EQ(start->pixmap().size(), QSize(40, 30));
    EXPECT_EQ(pictureOf(start).pixelColor(5, 5), QColor(Qt::blue));
    EXPECT_EQ(pictureButton("imgStop")->pixmap().size(), QSize(57, 24));

    // starth.bmp is missing: the built-in pressed picture shows.
    QTest::mousePress(start, Qt::RightButton);
    EXPECT_EQ(start->pixmap().size(), QSize(61, 22));
    writePicture(u"start.bmp"_s, {20, 10}, Qt::red);
    QTest::mouseRelease(start, Qt::RightButton);
    EXPECT_EQ(start->pixmap().size(), QSize(20, 10));
    EXPECT_EQ(pictureOf(start).pixelColor(5, 5), QColor(Qt::red));

    writePicture(u"starth.bmp"_s, {30, 30}, Qt::green);
    QTest::mousePress(start, Qt::RightButton);
    EXPECT_EQ(start->pixmap().size(), QSize(30, 30));
    EXPECT_EQ(pictureOf(start).pixelColor(5, 5), QColor(Qt::green));
    QTest::mouseRelease(start, Qt::RightButton);
    EXPECT_EQ(pictureOf(start).pixelColor(5, 5), QColor(Qt::red));
}

// The second New leaves the first one's editor unsaved, which deletes the
// site it made: the editor shows the second, and OK keeps it.
TEST_F(PictureButtonTest, NewTwiceEditsTheSecondSiteAndDropsTheUnsavedFirst)
{
    openShown();
    QTest::mouseClick(pictureButton("imgNew"), Qt::LeftButton);
    ASSERT_NE(siteEditor(), nullptr);
    const qint16 first = siteEditor()->idSite();
    QTest::mouseClick(pictureButton("imgNew"), Qt::LeftButton);
    processPendingEvents();

    const QList<Site> sites = window->store().sites();
    ASSERT_EQ(sites.size(), 1);
    const qint16 second = sites.first().id;
    EXPECT_FALSE(window->store().site(first).has_value());
    ASSERT_NE(siteEditor(), nullptr);
    EXPECT_EQ(siteEditor()->idSite(), second);
    int editorsShown = 0;
    for (QWidget *top : QApplication::topLevelWidgets())
        editorsShown += qobject_cast<site *>(top) && top->isVisible() ? 1 : 0;
    EXPECT_EQ(editorsShown, 1);

    // OK keeps the new site, and the grid shows it.
    control<QPushButton>(siteEditor(), "btnOk")->click();
    processPendingEvents();
    EXPECT_EQ(rows(), 1);
    EXPECT_GE(rowOf(second), 0);
}

TEST_F(PictureButtonTest, SetupReusesOneDialogAndReloadsItOnEveryOpening)
{
    openShown();
    // Each opening shows the address stored then, over whatever was typed and not saved.
    const auto openSetupOn = [this](const QString &stored) {
        if (frmControl *open = setupDialog())
            control<QLineEdit>(open, "tEmail")->setText(u"typed, never saved"_s);
        changeSettings(window->store(), [&](Settings &values) { values.senderEmail = stored; });
        QTest::mouseClick(pictureButton("imgSetup"), Qt::LeftButton);
        frmControl *dialog = setupDialog();
        EXPECT_EQ(dialog ? control<QLineEdit>(dialog, "tEmail")->text() : QString(), stored);
        return dialog;
    };
    frmControl *dialog = openSetupOn(u"first@example.org"_s);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());

    EXPECT_EQ(openSetupOn(u"second@example.org"_s), dialog);

    dialog->close();
    processPendingEvents();
    EXPECT_EQ(openSetupOn(u"third@example.org"_s), dialog);
    EXPECT_TRUE(dialog->isVisible());
}

// The window beside the test server, which stands for the monitored sites and
// the product site.
class MonitoringTest : public MasterTest
{
protected:
    MonitoringTest() { EXPECT_TRUE(server.isListening()); }

    // Opens the window shown and starts monitoring as a click on Start does;
    // passesFinished counts the passes that end from then on.
    void openAndStart()
    {
        openShown();
        QObject::connect(&window->engine(), &CheckEngine::passFinished, window.get(),
            [this] { ++passesFinished; });
        QTest::mouseClick(pictureButton("imgStart"), Qt::LeftButton);
    }

    HttpServer server;
    int passesFinished = 0;
};

TEST_F(MonitoringTest, LinksOpenTheProductPages)
{
    {
        QFile ini(dir.file(u"sentrel.ini"_s));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        // On the test server, so that nothing the window fetches from the product
        // site leaves the machine.
        ini.write("productSiteRoot=" + server.url(u"/product/"_s).toUtf8() + '\n');
    }
    openShown();
    ClickableLabel *help = nullptr;
    ClickableLabel *logo = nullptr;
    for (ClickableLabel *label : window->findChildren<ClickableLabel *>()) {
        if (label->text().contains(u"Online Help"_s))
            help = label;
        else if (label->toolTip().contains(u"visit"_s, Qt::CaseInsensitive))
            logo = label;
    }
    ASSERT_NE(help, nullptr);
    ASSERT_NE(logo, nullptr);

    QTest::mouseClick(help, Qt::RightButton);
    QTest::mouseClick(help, Qt::LeftButton);
    QTest::mouseClick(logo, Qt::LeftButton);

    EXPECT_EQ(system.urls,
        (QList<QUrl>{QUrl(server.url(u"/product/coding/sentrel/docs.htm"_s)),
            QUrl(server.url(u"/product/coding"_s))}));
}

TEST_F(MonitoringTest, StartRunsAPassIntoTheGridAndStopTurnsTheRedLightOn)
{
    const qint16 id = addSite(server.url(u"/page"_s));
    markChecked(id, false);
    openShown();
    const int row = rowOf(id);
    ASSERT_GE(row, 0);
    ASSERT_EQ(cellColour(row, 1), red);

    // What the window shows at each step of the pass, as the step is taken.
    QStringList seen;
    QObject::connect(&window->engine(), &CheckEngine::statusText, window.get(),
        [this, &seen](const QString &text) {
            if (text == u"Running."_s)
                seen << (pictureButton("imgStart")->isPressedPictureShown() ? u"pressed"_s
                                                                            : u"normal"_s);
        });
    QObject::connect(&window->engine(), &CheckEngine::brighten, window.get(),
        [this, &seen, row](
            qint16, bool on) { seen << (on ? u"on "_s : u"off "_s) + cellColour(row, 1).name(); });
    bool finished = false;
    QObject::connect(&window->engine(), &CheckEngine::passFinished, window.get(),
        [&finished] { finished = true; });

    QTest::mouseClick(pictureButton("imgStart"), Qt::LeftButton);
    EXPECT_TRUE(window->engine().isRunning());
    ASSERT_TRUE(waitUntil([&] { return finished; }));

    EXPECT_EQ(server.requestCount(u"/page"_s), 1);
    EXPECT_EQ(seen,
        (QStringList{u"normal"_s, u"on "_s + shifted(red, 32).name(), u"off "_s + red.name()}));
    EXPECT_EQ(cellColour(row, 1), green);
    EXPECT_EQ(cell(row, 2), u"1"_s);
    EXPECT_EQ(cell(row, 3), u"0"_s);
    EXPECT_EQ(cell(row, 4), timestamp::toGeneralText(clock.nowUtc()));
    EXPECT_EQ(litLights(), QStringList{u"yellow"_s});
    EXPECT_TRUE(window->engine().isRunning());

    QTest::mouseClick(pictureButton("imgStop"), Qt::LeftButton);
    EXPECT_FALSE(window->engine().isRunning());
    EXPECT_EQ(status(), u"Stopped."_s);
    EXPECT_EQ(litLights(), QStringList{u"red"_s});
    EXPECT_TRUE(MessageBox::shownTexts().isEmpty())
        << MessageBox::shownTexts().join(u'\n').toStdString();
}

// An alert mail that fails says so on the status line, with the step and the
// mail server's reply, once the pass has recorded the site.
TEST_F(MonitoringTest, AFailedAlertMailIsShownOnTheStatusLine)
{
    SmtpServer mailServer;
    mailServer.setReply("RCPT", "550 5.1.1 no such user\r\n");
    const qint16 id = addSite(server.url(u"/close"_s));
    changeSite(database(), id, [](Site &site) { site.method = u"GET"_s; });
    alertByMail(id, mailServer.port());
    openShown();

    QTest::mouseClick(pictureButton("imgStart"), Qt::LeftButton);

    ASSERT_TRUE(waitUntil([&] { return status().startsWith(u"Alert e-mail failed"_s); }))
        << status().toStdString();
    EXPECT_EQ(status(), u"Alert e-mail failed: RCPT TO: 550 5.1.1 no such user"_s);
}

// Closing the window while a request is out ends everything cleanly: the
// request is dropped, nothing is recorded for it, and the database opens again.
// The tray counts what the pass found: a site found down is named, one found up
// again is not, and an inactive site never counts.
TEST_F(MonitoringTest, TheTrayShowsWhatThePassFound)
{
    const qint16 down = addSite(server.url(u"/close"_s));
    const qint16 up = addSite(server.url(u"/page"_s));
    addSite(server.url(u"/close"_s), false);
    database().setStatus(down, true);
    database().setStatus(up, false);

    openAndStart();
    ASSERT_TRUE(waitUntil([&] { return passesFinished == 1; }));

    TrayState expected;
    expected.look = TrayState::Look::SomeDown;
    expected.downSites = {server.url(u"/close"_s)};
    EXPECT_EQ(window->trayIcon()->icon().toolTip(), TrayIcon::toolTipOf(expected));
    EXPECT_EQ(window->trayIcon()->colour(), TrayIcon::colourOf(TrayState::Look::SomeDown));
}

// What the user changes in the site editor while monitoring waits an hour for
// its next site.
struct CountdownCase
{
    const char *name;
    // Makes the change in the editor and answers the site it is about.
    std::function<qint16(master &window, qint16 hourly, qint16 inactive, const QString &url)>
        change;
};

void PrintTo(const CountdownCase &c, std::ostream *os)
{
    *os << c.name;
}

class CountdownTest : public MonitoringTest, public ::testing::WithParamInterface<CountdownCase>
{
};

// A site added, activated or edited so that it is due is checked at the next
// tick: the change counts the countdown again instead of waiting it out.
TEST_P(CountdownTest, AChangedSiteIsCheckedAtTheNextTick)
{
    const qint16 hourly = addSite(server.url(u"/page"_s));
    changeSite(database(), hourly, [](Site &site) { site.interval = 60; });
    const qint16 inactive = addSite(server.url(u"/page"_s), false);
    openAndStart();
    ASSERT_TRUE(waitUntil([&] { return passesFinished == 1; }));
    CheckEngine &engine = window->engine();
    engine.tmrCheckSites().stop(); // the test ticks it
    engine.tmrCheckSitesTick();
    ASSERT_EQ(status(), u"Time Until Next Check: 01:00:00"_s);
    clock.advanceSeconds(300);
    engine.tmrCheckSitesTick();

    const qint16 changed = GetParam().change(*window, hourly, inactive, server.url(u"/page"_s));
    processPendingEvents();
    ASSERT_EQ(siteEditor(), nullptr) << "saved with OK";
    engine.tmrCheckSitesTick();

    ASSERT_TRUE(engine.isChecking()) << status().toStdString();
    ASSERT_TRUE(waitUntil([&] { return passesFinished == 2; }));
    EXPECT_EQ(window->store().site(changed)->lastChecked, clock.nowUtc());
}

INSTANTIATE_TEST_SUITE_P(Changes, CountdownTest,
    ::testing::Values(CountdownCase{"Added",
                          [](master &window, qint16, qint16, const QString &url) {
                              window.newSite();
                              site *editor = newestWindow<site>(&window);
                              control<QLineEdit>(editor, "tUrl")->setText(url);
                              const qint16 id = editor->idSite();
                              control<QPushButton>(editor, "btnOk")->click();
                              return id;
                          }},
        CountdownCase{"Activated",
            [](master &window, qint16, qint16 inactive, const QString &) {
                window.editSite(inactive);
                site *editor = newestWindow<site>(&window);
                control<QCheckBox>(editor, "tActive")->setChecked(true);
                control<QPushButton>(editor, "btnOk")->click();
                return inactive;
            }},
        CountdownCase{"IntervalShortened",
            [](master &window, qint16 hourly, qint16, const QString &) {
                window.editSite(hourly);
                site *editor = newestWindow<site>(&window);
                control<QListWidget>(editor, "lbInterval")->setCurrentRow(0); // 1 minute
                control<QPushButton>(editor, "btnOk")->click();
                return hourly;
            }}),
    [](const auto &info) { return std::string(info.param.name); });

// A grid refilled while a pass runs (a site edited, its counters cleared) shows
// the stored counts for the pass's later results, not those the pass began with.
TEST_F(MonitoringTest, ARefillDuringAPassKeepsTheStoredCounts)
{
    const qint16 slow = addSite(server.url(u"/slow?ms=300"_s));
    for (int i = 0; i < 5; ++i)
        database().updateStatusCounter(slow, true);
    openAndStart();
    ASSERT_TRUE(waitUntil([&] { return server.inFlight() == 1; }));

    window->store().clearCounters(slow);
    window->init();
    ASSERT_TRUE(waitUntil([&] { return passesFinished == 1; }));

    EXPECT_EQ(cell(rowOf(slow), 2), u"1"_s);
    EXPECT_EQ(window->store().site(slow)->success, 1);
}

TEST_F(MonitoringTest, ClosingTheWindowDuringAPassEndsCleanly)
{
    const qint16 slow = addSite(server.url(u"/slow?ms=5000"_s));
    openShown();
    QTest::mouseClick(pictureButton("imgStart"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return server.inFlight() == 1; }));

    EXPECT_EQ(litLights(), QStringList{u"green"_s});
    EXPECT_TRUE(status().startsWith(u"Testing: "_s)) << status().toStdString();
    EXPECT_GT(control<QFrame>(window, "pb1")->width(), 0);
    // The grid still opens the editor while the pass runs.
    const QRect rect = cellRect(rowOf(slow), 1);
    QTest::mousePress(grid().viewport(), Qt::LeftButton, {}, rect.center());
    ASSERT_NE(siteEditor(), nullptr);
    EXPECT_EQ(siteEditor()->idSite(), slow);

    window->close();
    window.reset();
    ASSERT_TRUE(waitUntil([&] { return server.inFlight() == 0; }));
    processPendingEvents();

    EXPECT_TRUE(MessageBox::shownTexts().isEmpty())
        << MessageBox::shownTexts().join(u'\n').toStdString();
    m reopened(dir.path(), PasswordProtector(key), clock);
    const std::optional<Site> site = reopened.site(slow);
    ASSERT_TRUE(site);
    EXPECT_EQ(site->success, 0);
    EXPECT_EQ(site->failure, 0);
    SqliteStatement logRows = reopened.connection().prepare(u"select count(*) from log"_s);
    ASSERT_TRUE(logRows.next());
    EXPECT_EQ(logRows.integer(0), 0);
}

// A site that trusts its server's certificate is up while the server shows
// that certificate, also once it has expired; the expiry still shows in the
// grid: the Time Of Last Test cell turns amber, as for any certificate that
// runs out.
TEST_F(MonitoringTest, AnExpiredTrustedCertificateIsUpAndMarkedAsRunOut)
{
    const TestCertificate &certificate = testCertificate(-2);
    HttpServer tlsServer(certificate);
    const qint16 id = addSite(tlsServer.url(u"/page"_s));
    database().setTrustedCert(id, certificateFingerprint(certificate.certificate));
    Settings settings = database().settings();
    settings.certWarnDays = 14;
    database().saveSettings(settings);
    clock.setNowUtc(certificate.certificate.expiryDate().toUTC().addSecs(3600));

    openAndStart();
    ASSERT_TRUE(waitUntil([&] { return passesFinished == 1; }));

    const int row = rowOf(id);
    EXPECT_EQ(tlsServer.requestCount(u"/page"_s), 1);
    EXPECT_EQ(cellColour(row, 1), green);
    EXPECT_EQ(cellColour(row, 4), QColor(0xff, 0xbf, 0x40));
    EXPECT_EQ(window->store().site(id)->measures.certDays, -1);
}

} // namespace
} // namespace sentrel::test
