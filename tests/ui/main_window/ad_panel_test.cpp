// The advertising panel of the main window: the rotation through data.txt, the
// pictures it shows and what a click on them opens. The ads come from the test
// HTTP server; the tests give the ticks themselves instead of waiting seconds.
#include "ui/main_window/ad_panel.h"

#include "support/http_server.h"
#include "support/sqlite_probe.h"
#include "ui/main_window/main_window_fixture.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QUrl>

using namespace Qt::Literals::StringLiterals;

namespace sentrel::test {
namespace {

// Both start with a slash, because the fixture sets a site root that has none. The same strings
// serve as routes and as the request paths the tests compare.
const QString adsPath = u"/coding/sentrel/ads/"_s;
const QString dataPath = adsPath + u"data.txt"_s;

// Each banner is one flat colour, so a single pixel tells which picture is on show. Size cannot,
// since the banners and the built-in placeholder are all 468 x 60.
const QColor red(200, 0, 0);
const QColor green(0, 200, 0);
const QColor blue(0, 0, 200);
const QColor yellow(200, 200, 0);
const QColor magenta(200, 0, 200);

// A 468 x 60 banner of one colour, as PNG bytes.
QByteArray banner(const QColor &colour)
{
    QImage image(468, 60, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Runs a real window against a local HTTP server. The constructor writes the ini file that points
// the product site at the server, so routes can be set before openPanel() makes the window read
// it. Afterwards a test alternates tick(), which may start a download, with waitForDownloads(),
// which lets it finish, and then reads the label Image1. Tests of local ads delete the ini file
// before opening.
class AdPanelTest : public MasterTest
{
protected:
    AdPanelTest()
    {
        // EXPECT and not ASSERT, because a fatal assertion returns from its function and cannot be
        // used in a constructor.
        EXPECT_TRUE(server.isListening());
        QFile ini(dir.file(u"sentrel.ini"_s));
        EXPECT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("productSiteRoot=http://127.0.0.1:" + QByteArray::number(server.port()) + '\n');
    }

    // Closes the window here because the server member is destroyed right after this body, while
    // the window may still have requests out to it.
    ~AdPanelTest() override { closeWindow(); }

    void serveData(const QString &text)
    {
        // Setting the route again replaces the answer for later requests, which is how a test
        // changes the list while the panel runs.
        server.setRoute(dataPath, 200, text.toUtf8(), "text/plain");
    }
    void servePicture(const QString &name, const QColor &colour)
    {
        server.setRoute(adsPath + name, 200, banner(colour), "image/png");
    }
    void writeDefaultPicture(const QColor &colour)
    {
        // The bytes are PNG despite the file name. PNG is lossless, so exact colour comparisons
        // hold; JPEG could shift the colour.
        QFile file(dir.file(u"default.jpg"_s));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(banner(colour));
    }

    // Opens the window with the rotation timer held, so that only the test ticks.
    void openPanel()
    {
        open();
        // Blocking the signals leaves the timer running, so tests can still check isActive() and
        // interval(), which stopping it would spoil.
        panel().tmrAdRotator().blockSignals(true);
    }

    AdPanel &panel() { return *window->findChild<AdPanel *>(); }
    bool waitForDownloads()
    {
        // True once the panel is idle, which covers a list reload that follows a picture as well
        // as the picture itself.
        return waitUntil([this] { return !panel().downloading(); });
    }
    void tick(int times)
    {
        // Calls the slot directly and runs no event loop between the calls, so a network download
        // started by one tick is still out at the next.
        for (int i = 0; i < times; ++i)
            panel().onAdRotatorTick();
    }
    // Returns a copy of its own, so a picture kept by a test does not change when the label moves
    // on.
    QImage shownPicture() const { return control<QLabel>(window, "Image1")->pixmap().toImage(); }
    QColor shownColour() const { return shownPicture().pixelColor(5, 5); }
    QString toolTip() const { return control<QLabel>(window, "Image1")->toolTip(); }
    void clickPicture() { QTest::mouseClick(control<QLabel>(window, "Image1"), Qt::LeftButton); }
    QStringList requestedPaths() const
    {
        QStringList paths;
        for (const HttpRequestRecord &request : server.requests())
            paths << request.path;
        return paths;
    }

    HttpServer server;
};

// A step comes one tick after the interval is used up: 2 ticks at interval 1, 11 without a
// settings line. The list is fetched again as soon as its last ad shows, so blue is on show while
// adCount() already gives the new list's 1. Yellow is the only ad of that list, which explains the
// third request for data.txt at the end.
TEST_F(AdPanelTest, ShowsThreeAdsInTurnAndReloadsTheListAfterTheThird)
{
    serveData(u"$1,0,0,0,0,0\r\n#red.png,http://one.test/\r\n#green.png,http://two.test/\r\n"
              u"#blue.png,http://three.test/\r\n"_s);
    servePicture(u"red.png"_s, red);
    servePicture(u"green.png"_s, green);
    servePicture(u"blue.png"_s, blue);
    servePicture(u"yellow.png"_s, yellow);

    openPanel();
    ASSERT_TRUE(waitForDownloads());
    EXPECT_EQ(shownColour(), red);
    EXPECT_EQ(toolTip(), u"http://one.test/"_s);
    EXPECT_TRUE(panel().tmrAdRotator().isActive());
    EXPECT_EQ(panel().tmrAdRotator().interval(), 1000);

    // An interval of 1 keeps each ad for two ticks.
    tick(1);
    EXPECT_FALSE(panel().downloading());
    tick(1);
    ASSERT_TRUE(waitForDownloads());
    EXPECT_EQ(shownColour(), green);
    EXPECT_EQ(toolTip(), u"http://two.test/"_s);
    clickPicture();
    EXPECT_EQ(system.urls, QList<QUrl>{QUrl(u"http://two.test/"_s)});

    // The list read after the third ad has one ad and no settings line.
    serveData(u"#yellow.png,http://four.test/\r\n"_s);
    tick(2);
    ASSERT_TRUE(waitForDownloads());
    EXPECT_EQ(shownColour(), blue);
    EXPECT_EQ(toolTip(), u"http://three.test/"_s);
    EXPECT_EQ(panel().adCount(), 1);

    // Without a settings line an ad stays for 11 ticks.
    tick(10);
    EXPECT_FALSE(panel().downloading());
    tick(1);
    ASSERT_TRUE(waitForDownloads());
    EXPECT_EQ(shownColour(), yellow);
    EXPECT_EQ(toolTip(), u"http://four.test/"_s);

    EXPECT_EQ(requestedPaths(),
        QStringList({dataPath, adsPath + u"red.png"_s, adsPath + u"green.png"_s,
            adsPath + u"blue.png"_s, dataPath, adsPath + u"yellow.png"_s, dataPath}));
    EXPECT_EQ(server.maxInFlight(), 1);
}

// The first showNextAd() starts green's download and the second has to wait, so blue is the final
// picture. At interval 1 a step needs two ticks, so the single tick at the end must start nothing;
// it would if ticks made during the downloads had been counted.
TEST_F(AdPanelTest, StepsAskedForDuringADownloadWaitTheirTurn)
{
    serveData(u"$1\r\n#red.png,\r\n#green.png,\r\n#blue.png,\r\n"_s);
    servePicture(u"red.png"_s, red);
    servePicture(u"green.png"_s, green);
    servePicture(u"blue.png"_s, blue);
    openPanel();
    ASSERT_TRUE(waitForDownloads());

    panel().showNextAd();
    panel().showNextAd();
    tick(5); // the rotation stands still while the pictures download

    ASSERT_TRUE(waitForDownloads());
    EXPECT_EQ(shownColour(), blue);
    EXPECT_EQ(server.maxInFlight(), 1);
    tick(1);
    EXPECT_FALSE(panel().downloading());
}

// An empty list leaves nothing to show, so a step fetches the list instead: 2 requests at start-up
// and a third after the 11 ticks of the default interval. The equal total shows that no picture
// was asked for.
TEST_F(AdPanelTest, WithoutAListEveryRotationStepAsksForItAgain)
{
    server.setRoute(dataPath, 404, "<h1>Not here</h1>");
    openPanel();
    ASSERT_TRUE(waitForDownloads());
    const QImage placeholder = shownPicture();
    EXPECT_EQ(placeholder.size(), QSize(468, 60));
    EXPECT_EQ(server.requestCount(dataPath), 2); // start-up's load, then its first step

    tick(11);
    ASSERT_TRUE(waitForDownloads());

    EXPECT_EQ(server.requestCount(dataPath), 3);
    EXPECT_EQ(server.requestCount(), 3);
    EXPECT_EQ(shownPicture(), placeholder);
    EXPECT_TRUE(toolTip().isEmpty());
}

struct BrokenPictureCase
{
    const char *name;
    int status; // 0: no route at all
    QByteArray body;
};

// GoogleTest finds this by argument type and prints the case's name in messages instead of the raw
// bytes of the struct.
void PrintTo(const BrokenPictureCase &c, std::ostream *os)
{
    *os << c.name;
}

class AdPanelBrokenPictureTest : public AdPanelTest,
                                 public ::testing::WithParamInterface<BrokenPictureCase>
{
protected:
    // Three ads; the second one's picture cannot be shown.
    void openOnTheBrokenAd()
    {
        const BrokenPictureCase c = GetParam();
        // There is no settings line, so the first ad stays for 11 ticks, the number given below.
        serveData(u"#red.png,http://one.test/\r\n#broken.png,http://two.test/\r\n"
                  u"#blue.png,http://three.test/\r\n"_s);
        servePicture(u"red.png"_s, red);
        if (c.status != 0)
            server.setRoute(adsPath + u"broken.png"_s, c.status, c.body, "image/png");
        openPanel();
        ASSERT_TRUE(waitForDownloads());
        ASSERT_EQ(shownColour(), red);
        tick(11);
        ASSERT_TRUE(waitForDownloads());
        // Proves that the panel did reach the broken ad and asked for its picture just once, so
        // the checks that follow are not about the first ad.
        ASSERT_EQ(server.requestCount(adsPath + u"broken.png"_s), 1);
    }
};

TEST_P(AdPanelBrokenPictureTest, ShowsDefaultJpgWithTheAdsOwnLink)
{
    // Has to be written before the window opens. The wrapper is needed because an ASSERT inside
    // the helper ends only the helper, not the test.
    ASSERT_NO_FATAL_FAILURE(writeDefaultPicture(magenta));
    openOnTheBrokenAd();

    EXPECT_EQ(shownColour(), magenta);
    EXPECT_EQ(toolTip(), u"http://two.test/"_s);
    clickPicture();
    EXPECT_EQ(system.urls, QList<QUrl>{QUrl(u"http://two.test/"_s)});
}

// The picture and the link part ways here: red remains from the first ad, while the tooltip
// already belongs to the second.
TEST_P(AdPanelBrokenPictureTest, WithoutDefaultJpgThePictureStaysAsItWas)
{
    openOnTheBrokenAd();

    EXPECT_EQ(shownColour(), red);
    EXPECT_EQ(toolTip(), u"http://two.test/"_s);
}

// CutShort keeps 60 bytes: the 8-byte PNG signature and the 25-byte header chunk are whole, so the
// type and size are readable, but the pixel data is incomplete. The names become part of the test
// names, so they must be unique and hold no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(Pictures, AdPanelBrokenPictureTest,
    ::testing::Values(BrokenPictureCase{"Missing", 0, {}},
        BrokenPictureCase{"NotFound", 404, "<h1>Not here</h1>"},
        BrokenPictureCase{"NotAPicture", 200, "this is text, not a picture"},
        BrokenPictureCase{"CutShort", 200, banner(green).left(60)}),
    [](const auto &info) { return std::string(info.param.name); });

struct LinkCase
{
    const char *name;
    QString link;
    bool opens;
};

void PrintTo(const LinkCase &c, std::ostream *os)
{
    *os << c.name;
}

// The list is fetched again right after its last ad is shown; that ad is still
// on show and its click still opens its link.
TEST_F(AdPanelTest, TheOnlyAdStaysClickableAfterTheListReloads)
{
    serveData(u"#red.png,http://one.test/\r\n"_s);
    servePicture(u"red.png"_s, red);
    openPanel();
    ASSERT_TRUE(waitForDownloads());
    ASSERT_EQ(shownColour(), red);

    clickPicture();

    EXPECT_EQ(system.urls, QList<QUrl>{QUrl(u"http://one.test/"_s)});
}

class AdPanelLinkTest : public AdPanelTest, public ::testing::WithParamInterface<LinkCase>
{
};

TEST_P(AdPanelLinkTest, AClickOpensOnlyAWebAddress)
{
    const LinkCase c = GetParam();
    // The second ad keeps red from being the last one, so the list is not fetched again before the
    // click.
    serveData(u"#red.png,"_s + c.link + u"\r\n#green.png,http://two.test/\r\n"_s);
    servePicture(u"red.png"_s, red);
    openPanel();
    ASSERT_TRUE(waitForDownloads());
    ASSERT_EQ(shownColour(), red);
    EXPECT_EQ(toolTip(), c.link);

    clickPicture();

    EXPECT_EQ(system.urls, c.opens ? QList<QUrl>{QUrl(c.link)} : QList<QUrl>());
}

// WindowsPath matters because a URL parser reads its drive letter as a scheme, so having some
// scheme is not enough to be opened. The tooltip shows the link in every case, opened or not.
INSTANTIATE_TEST_SUITE_P(Links, AdPanelLinkTest,
    ::testing::Values(LinkCase{"Http", u"http://www.example.com/sentrel"_s, true},
        LinkCase{"Https", u"https://example.com/a?b=c"_s, true},
        LinkCase{"SchemeInCapitals", u"HTTPS://EXAMPLE.COM/"_s, true},
        LinkCase{"LocalPath", u"/home/user/page.html"_s, false},
        LinkCase{"WindowsPath", u"C:\\Program Files\\app.exe"_s, false},
        LinkCase{"FileUrl", u"file:///etc/passwd"_s, false},
        LinkCase{"Ftp", u"ftp://example.com/file"_s, false},
        LinkCase{"Mailto", u"mailto:someone@example.com"_s, false},
        LinkCase{"NoScheme", u"www.example.com"_s, false}, LinkCase{"Empty", QString(), false}),
    [](const auto &info) { return std::string(info.param.name); });

// The click comes before any wait for the downloads, while the placeholder is still up. The final
// wait shows that the click is not kept and applied to red once it arrives.
TEST_F(AdPanelTest, AClickBeforeTheFirstAdOpensNothing)
{
    serveData(u"#red.png,http://one.test/\r\n#green.png,http://two.test/\r\n"_s);
    servePicture(u"red.png"_s, red);
    openPanel();
    EXPECT_EQ(shownPicture().size(), QSize(468, 60)); // the built-in placeholder

    clickPicture();

    ASSERT_TRUE(waitForDownloads());
    EXPECT_EQ(shownColour(), red);
    EXPECT_TRUE(system.urls.isEmpty());
}

// Copies the bundled help site and default.jpg into the program directory.
void copyBundledSite(const QString &programDirectory)
{
    const QDir resources(QStringLiteral(SENTREL_RESOURCES_DIR));
    QDirIterator files(resources.filePath(u"coding"_s), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString source = files.next();
        // Keeps the path relative to the resources, so coding/sentrel/ads/data.txt lands under the
        // same path in the program directory.
        const QString target = QDir(programDirectory).filePath(resources.relativeFilePath(source));
        // QFile::copy creates no directories and refuses to overwrite, so the parent must exist
        // and the target must not.
        QDir().mkpath(QFileInfo(target).path());
        ASSERT_TRUE(QFile::copy(source, target)) << source.toStdString();
    }
    ASSERT_TRUE(QFile::copy(
        resources.filePath(u"default.jpg"_s), QDir(programDirectory).filePath(u"default.jpg"_s)));
}

TEST_F(AdPanelTest, TheBundledAdsRotateWithoutAWebServer)
{
    // Without the ini file the product site is no longer the test server; the zero request count
    // at the end confirms it.
    QFile::remove(dir.file(u"sentrel.ini"_s));
    ASSERT_NO_FATAL_FAILURE(copyBundledSite(dir.path()));
    openPanel();
    ASSERT_TRUE(waitForDownloads());
    const QImage first = shownPicture();

    EXPECT_EQ(panel().adCount(), 3);
    EXPECT_EQ(panel().adInterval(), 10);
    EXPECT_EQ(first.size(), QSize(468, 60));
    EXPECT_TRUE(QFileInfo::exists(dir.file(u"ad.jpg"_s)));
    // The list's interval is 10, so the 11th tick brings the second ad.
    tick(11);
    ASSERT_TRUE(waitForDownloads());
    EXPECT_EQ(shownPicture().size(), QSize(468, 60));
    EXPECT_NE(shownPicture(), first);
    EXPECT_EQ(server.requestCount(), 0);
}

// A local ad list may name any file: never one of the database's, whose
// reading would drop the store's locks on it.
TEST_F(AdPanelTest, ALocalAdListNeverReadsTheDatabaseFiles)
{
    // From coding/sentrel/ads three steps up lead to the program directory, so the two ads name
    // the database and its shared-memory file. Green from default.jpg shows that neither was taken
    // as a picture.
    QFile::remove(dir.file(u"sentrel.ini"_s));
    writeDefaultPicture(green);
    QDir().mkpath(dir.file(u"coding/sentrel/ads"_s));
    QFile list(dir.file(u"coding/sentrel/ads/data.txt"_s));
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    list.write("$1,0,0,0,0,0\r\n#../../../sentrel.db,http://one.test/\r\n"
               "#../../../sentrel.db-shm,http://two.test/\r\n");
    // The list object lives until the test ends, so it must be closed here for its text to be on
    // disk when the panel reads it.
    list.close();
    addSite(u"http://a.example/"_s);

    openPanel();
    ASSERT_TRUE(waitForDownloads());
    // At interval 1 the second tick moves on to the -shm ad, so both names get tried.
    tick(3);
    ASSERT_TRUE(waitForDownloads());
    EXPECT_EQ(shownColour(), green);

    // With the store's locks held another program's visit leaves the log in place.
    const QString database = window->store().databasePath();
    // On POSIX systems, closing any descriptor of a file drops all the process's locks on it. The
    // probe would then take itself for the last user of the database and delete the -wal file on
    // closing.
    EXPECT_EQ(probeDatabase(database, u"select count(*) from sites"_s), u"1"_s);
    EXPECT_TRUE(QFile::exists(database + u"-wal"_s));
}

} // namespace
} // namespace sentrel::test
