// A new user's first hour with Sentrel: the real main window on a fresh program
// directory, one site on the test HTTP server, alerts through the test SMTP
// server, driven through the windows' own controls as a user drives them.
//
// The test's clock moves only when the test moves it, so the test takes the
// place of the two real-time timers that follow it: it ticks the scheduler once
// for every second it moves the clock on, and the periodic report (real minutes)
// is left out; the report is made with Create / View Report.
#include "ui/main_window/main_window_fixture.h"

#include "alerts/local_machine.h"
#include "base/program_directory.h"
#include "base/timestamp.h"
#include "engine/check_engine.h"
#include "support/http_server.h"
#include "support/smtp_server.h"
#include "ui/main_window/picture_button.h"
#include "ui/setup/setup_dialog.h"
#include "ui/site_editor/content_dialog.h"
#include "ui/site_editor/site_editor.h"

#include <QCheckBox>
#include <QFile>
#include <QHostInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;

namespace sentrel::test {
namespace {

const QByteArray openPage = "<html>\n<h1>Corner Shop</h1>\n<p>Open from 9 to 5</p>\n</html>\n";
const QByteArray closedPage
    = "<html>\n<h1>Corner Shop</h1>\n<p>Closed for the holidays</p>\n</html>\n";
const QString alertAddress = u"ops@example.org"_s;
const QString senderAddress = u"sentrel@example.com"_s;

QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : u"<missing>"_s;
}

// A text with its line ends made "\n" and without blank space around it.
QString asLines(QString text)
{
    return text.replace(u"\r\n"_s, u"\n"_s).trimmed();
}

// The one push button with this caption in a window (not in windows it opened).
QPushButton *button(QWidget *window, const QString &caption)
{
    QList<QPushButton *> found;
    for (QPushButton *candidate : window->findChildren<QPushButton *>())
        if (candidate->window() == window && candidate->text() == caption)
            found << candidate;
    return found.size() == 1 ? found.first() : nullptr;
}

class FirstHourTest : public MasterTest
{
protected:
    FirstHourTest()
    {
        EXPECT_TRUE(web.isListening());
        EXPECT_TRUE(mail.isListening());
        web.setPage(openPage);
        // The data files as the build lays them beside the program.
        EXPECT_TRUE(seedMissingFiles(QStringLiteral(SENTREL_SOURCE_DIR "/resources"), dir.path()));
        // The product site on the test server: the ad panel never leaves the machine.
        QFile ini(dir.file(u"sentrel.ini"_s));
        EXPECT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("productSiteRoot=" + web.url(u"/product"_s).toUtf8() + '\n');
    }

    void clickOn(QWidget *widget)
    {
        ASSERT_NE(widget, nullptr);
        ASSERT_TRUE(widget->isVisible());
        QTest::mouseClick(widget, Qt::LeftButton);
    }

    void clickButton(QWidget *window, const QString &caption)
    {
        QPushButton *found = button(window, caption);
        ASSERT_NE(found, nullptr) << "no single button \"" << caption.toStdString() << '"';
        clickOn(found);
    }

    void typeInto(QLineEdit *box, const QString &text)
    {
        box->setFocus();
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, text);
        EXPECT_EQ(box->text(), text);
    }

    void tick(QCheckBox *box)
    {
        if (!box->isChecked())
            clickOn(box);
        EXPECT_TRUE(box->isChecked()) << box->text().toStdString();
    }

    CheckEngine &engine() { return window->engine(); }

    // The clock moves on a second at a time, the scheduler ticking each second
    // as its timer does, until a pass starts; then the pass is waited for.
    void moveTheClockUntilAPassHasRun()
    {
        const int before = passes;
        for (int second = 0; second < 120 && !engine().isChecking() && passes == before; ++second) {
            clock.advanceSeconds(1);
            engine().tmrCheckSitesTick();
        }
        ASSERT_TRUE(waitUntil([&] { return passes > before; })) << "no pass ran";
        EXPECT_EQ(passes, before + 1);
    }

    int row() const { return rowOf(idSite); }

    HttpServer web;
    SmtpServer mail;
    qint16 idSite = 0;
    int passes = 0;
};

TEST_F(FirstHourTest, FromFirstStartToTheReport)
{
    const QString siteUrl = web.url(u"/page"_s);

    // 1. First start on no database.
    ASSERT_FALSE(QFile::exists(dir.file(u"sentrel.db"_s)));
    openShown();
    control<QTimer>(window, "tmrReport")->stop();
    QObject::connect(&engine(), &CheckEngine::passFinished, window.get(), [this] { ++passes; });
    EXPECT_TRUE(QFile::exists(dir.file(u"sentrel.db"_s)));
    EXPECT_EQ(rows(), 0);
    EXPECT_EQ(status(), u"Ready ..."_s);
    EXPECT_EQ(litLights(), QStringList{u"red"_s});

    // 2. New: the address, every minute, an e-mail alert, OK.
    clickOn(pictureButton("imgNew"));
    QPointer<site> editor = siteEditor();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(editor, waitMs));
    idSite = editor->idSite();
    typeInto(control<QLineEdit>(editor, "tUrl"), siteUrl);
    QListWidget *intervals = control<QListWidget>(editor, "lbInterval");
    const QList<QListWidgetItem *> oneMinute = intervals->findItems(u"1"_s, Qt::MatchExactly);
    ASSERT_EQ(oneMinute.size(), 1);
    QTest::mouseClick(intervals->viewport(), Qt::LeftButton, {},
        intervals->visualItemRect(oneMinute.first()).center());
    ASSERT_EQ(intervals->currentItem(), oneMinute.first());
    tick(control<QCheckBox>(editor, "cEmail"));
    typeInto(control<QLineEdit>(editor, "tEmail"), alertAddress);
    clickButton(editor, u"OK"_s);
    processPendingEvents();
    EXPECT_TRUE(editor.isNull()) << "the editor stays open";
    EXPECT_TRUE(MessageBox::shownTexts().isEmpty())
        << MessageBox::shownTexts().join(u'\n').toStdString();
    ASSERT_EQ(rows(), 1);
    EXPECT_EQ(cell(row(), 1), siteUrl);
    EXPECT_EQ(cellColour(row(), 1), QColor(216, 216, 216)) << "not checked yet";
    EXPECT_EQ(cell(row(), 4), u"Not checked yet"_s);

    // 3. Setup: the mail server, the sender, e-mail alerts and the check log on.
    clickOn(pictureButton("imgSetup"));
    frmControl *setup = setupDialog();
    ASSERT_NE(setup, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(setup, waitMs));
    typeInto(control<QLineEdit>(setup, "tSmtp"), u"127.0.0.1:"_s + QString::number(mail.port()));
    typeInto(control<QLineEdit>(setup, "tEmail"), senderAddress);
    tick(control<QCheckBox>(setup, "cEmail"));
    tick(control<QCheckBox>(setup, "cLogs"));
    clickButton(setup, u"OK"_s);
    EXPECT_FALSE(setup->isVisible());

    // 4. Start: the first page becomes the reference and the site is up.
    const QDateTime started = clock.nowUtc();
    clickOn(pictureButton("imgStart"));
    engine().tmrCheckSites().stop(); // the test ticks it
    ASSERT_TRUE(engine().isRunning());
    ASSERT_TRUE(waitUntil([&] { return passes == 1; }));
    EXPECT_EQ(web.requestCount(u"/page"_s), 1);
    EXPECT_EQ(cellColour(row(), 1), green);
    EXPECT_EQ(cell(row(), 2), u"1"_s);
    EXPECT_EQ(cell(row(), 3), u"0"_s);
    EXPECT_EQ(cell(row(), 4), timestamp::toGeneralText(started));
    engine().tmrCheckSitesTick();
    EXPECT_EQ(status(), u"Time Until Next Check: 00:01:00"_s);
    clock.advanceSeconds(1);
    engine().tmrCheckSitesTick();
    EXPECT_EQ(status(), u"Time Until Next Check: 00:00:59"_s);
    EXPECT_TRUE(mail.mails().isEmpty());

    // 5. The page changes; a minute on, the site is down and the alert is mailed.
    web.setPage(closedPage);
    ASSERT_NO_FATAL_FAILURE(moveTheClockUntilAPassHasRun());
    const QDateTime wentDown = clock.nowUtc();
    EXPECT_EQ(wentDown, started.addSecs(60)) << "checked when its minute was up";
    EXPECT_EQ(cellColour(row(), 1), red);
    EXPECT_EQ(cell(row(), 2), u"1"_s);
    EXPECT_EQ(cell(row(), 3), u"1"_s);
    EXPECT_EQ(cell(row(), 4), timestamp::toGeneralText(wentDown));
    ASSERT_TRUE(waitUntil([&] { return !mail.mails().isEmpty(); }));
    ASSERT_EQ(mail.mails().size(), 1);
    const SmtpMail alert = mail.lastMail();
    EXPECT_EQ(alert.rcptTo, QList<QByteArray>{alertAddress.toUtf8()});
    EXPECT_EQ(alert.mailFrom, senderAddress.toUtf8());
    const QString expectedBody = readText(dir.file(u"email.txt"_s))
                                     .replace(u"~date~"_s, timestamp::toGeneralText(wentDown))
                                     .replace(u"~url~"_s, siteUrl)
                                     .replace(u"~idsite~"_s, QString::number(idSite))
                                     .replace(u"~email~"_s, alertAddress)
                                     .replace(u"~localhostname~"_s, QHostInfo::localHostName())
                                     .replace(u"~localip~"_s, localIpAddress())
                                     .replace(u"~reason~"_s, u"content differs"_s);
    ASSERT_TRUE(expectedBody.contains(siteUrl)) << "email.txt names the site";
    EXPECT_EQ(asLines(QString::fromUtf8(alert.body())), asLines(expectedBody));

    // 6. Content: what changed, then the page as it is now becomes the reference.
    const QRect urlCell = cellRect(row(), 1);
    QTest::mouseClick(grid().viewport(), Qt::LeftButton, {}, urlCell.center());
    editor = siteEditor();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(editor, waitMs));
    EXPECT_EQ(control<QLineEdit>(editor, "tUrl")->text(), siteUrl);
    clickButton(editor, u"Content"_s);
    QPointer<frmContent> content;
    for (frmContent *opened : editor->findChildren<frmContent *>())
        if (opened->isVisible())
            content = opened;
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(
        control<QPlainTextEdit>(content, "tContent")->toPlainText(), QString::fromUtf8(openPage));
    clickOn(control<QPushButton>(content, "btnShowDifference"));
    ASSERT_TRUE(control<QPlainTextEdit>(content, "tDifference")->isVisible());
    const QString difference = control<QPlainTextEdit>(content, "tDifference")->toPlainText();
    EXPECT_TRUE(difference.contains(u"- <p>Open from 9 to 5</p>"_s)) << difference.toStdString();
    EXPECT_TRUE(difference.contains(u"+ <p>Closed for the holidays</p>"_s))
        << difference.toStdString();
    EXPECT_TRUE(difference.contains(u"  <h1>Corner Shop</h1>"_s)) << difference.toStdString();
    clickOn(control<QPushButton>(content, "btnLoad"));
    ASSERT_TRUE(waitUntil([&] {
        return content
            && control<QPlainTextEdit>(content, "tContent")->toPlainText()
            == QString::fromUtf8(closedPage);
    }));
    EXPECT_EQ(control<QPlainTextEdit>(content, "tDifference")->toPlainText(),
        u"The page the last check fetched equals this text."_s);
    clickOn(control<QPushButton>(content, "btnOk"));
    processPendingEvents();
    EXPECT_TRUE(content.isNull());
    clickButton(editor, u"OK"_s);
    processPendingEvents();
    EXPECT_TRUE(editor.isNull());
    ASSERT_NO_FATAL_FAILURE(moveTheClockUntilAPassHasRun());
    EXPECT_EQ(clock.nowUtc(), wentDown.addSecs(60));
    EXPECT_EQ(cellColour(row(), 1), green);
    EXPECT_EQ(cell(row(), 2), u"2"_s);
    EXPECT_EQ(cell(row(), 3), u"1"_s);
    EXPECT_EQ(mail.mails().size(), 1) << "no alert for a site that is up";

    // 7. Create / View Report: today's checks of the site and the totals.
    clickOn(pictureButton("imgSetup"));
    ASSERT_TRUE(setup->isVisible());
    clickButton(setup, u"Create / View Report"_s);
    const QString reportPath = dir.file(u"reports/report.html"_s);
    const QString report = readText(reportPath);
    const QString url = QRegularExpression::escape(siteUrl.toHtmlEscaped());
    const auto holds = [&report](const QString &pattern) {
        return QRegularExpression(pattern).match(report).hasMatch();
    };
    // A bar is 5 pixels plus one a check: two checks up, one down.
    EXPECT_TRUE(
        holds(u"<td>"_s + url + u"</td>\\s*<td>2</td>\\s*<td><img [^>]*width=7 src=green.jpg>"_s))
        << report.toStdString();
    EXPECT_TRUE(
        holds(u"<td>"_s + url + u"</td>\\s*<td>1</td>\\s*<td><img [^>]*width=6 src=red.jpg>"_s))
        << report.toStdString();
    EXPECT_EQ(report.count(u"src=green.jpg"_s), 1);
    EXPECT_EQ(report.count(u"src=red.jpg"_s), 1);
    const auto total = [](const char *name, int value) -> QString {
        return u"<td>"_s + QLatin1String(name) + u"</td>\\s*</tr>\\s*<tr[^>]*>\\s*<td>"_s
            + QString::number(value) + u"</td>"_s;
    };
    EXPECT_TRUE(holds(total("Total Log Entries", 3))) << report.toStdString();
    EXPECT_TRUE(holds(total("Total Errors", 1))) << report.toStdString();
    EXPECT_TRUE(holds(total("Total Success", 2))) << report.toStdString();
    EXPECT_TRUE(QFile::exists(dir.file(u"reports/green.jpg"_s)));
    EXPECT_TRUE(QFile::exists(dir.file(u"reports/red.jpg"_s)));
    EXPECT_EQ(system.calls, QList<RecordingSystem::Call>{RecordingSystem::Call::Url});
    EXPECT_EQ(system.urls, QList<QUrl>{QUrl::fromLocalFile(reportPath)});
    clickButton(setup, u"Cancel"_s);

    // 8. Stop, then closing the window ends the program with the data kept.
    clickOn(pictureButton("imgStop"));
    EXPECT_FALSE(engine().isRunning());
    EXPECT_EQ(status(), u"Stopped."_s);
    EXPECT_EQ(litLights(), QStringList{u"red"_s});
    EXPECT_TRUE(MessageBox::shownTexts().isEmpty())
        << MessageBox::shownTexts().join(u'\n').toStdString();

    QTimer::singleShot(0, window.get(), [this] { window->close(); });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &guard, [] { QCoreApplication::exit(99); });
    guard.start(waitMs);
    EXPECT_EQ(QApplication::exec(), 0) << "closing the window did not end the program";
    guard.stop();
    window.reset();
    processPendingEvents();

    m reopened(dir.path(), PasswordProtector(key), clock);
    const std::optional<Site> site = reopened.site(idSite);
    ASSERT_TRUE(site);
    EXPECT_EQ(site->url, siteUrl);
    EXPECT_EQ(site->success, 2);
    EXPECT_EQ(site->failure, 1);
    EXPECT_EQ(reopened.getContentCompare(idSite), QString::fromUtf8(closedPage));
}

} // namespace
} // namespace sentrel::test
