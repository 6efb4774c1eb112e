// The built program as its users start it (program_fixture.h): its command
// line, its window's start and the one copy per data directory.
#include "program_fixture.h"
#include "store/instance_lock.h"
#include "store/password_protector.h"
#include "support/http_server.h"
#include "support/refused_port.h"
#include "support/smtp_server.h"
#include "support/store_fixture.h"
#include "support/system_bus_fakes.h"
#include "support/temp_program_dir.h"
#include "support/test_certificate.h"
#include "support/wait.h"

#include <QDir>
#include <QFile>
#include <QHostInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

#include <functional>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace sentrel::test {
namespace {

// Runs the built binary as a process of its own and judges it by its exit code, its stdout and
// stderr, and the rows and files it leaves. A test usually fills the store through openData, lets
// that store close, runs the program on the same data directory, and opens the store again to read
// what was recorded. The order matters: the store must be closed before the program takes the
// directory. The web and mail servers live in the test process, so they answer while run or
// qWaitFor turns the event loop. For a check, exit code 0 means no site counts as down, 1 that one
// does, 2 that it could not run and 3 that this machine is offline.
TEST_F(ProgramTest, HelpAndVersionNeedNoDisplay)
{
    // Goes through run, not runHeadless, so the option stands alone without --data-dir. The
    // environment has no display variables, so a program that set up its window before handling
    // the option would find no display to open it on.
    const ProgramRun help = run(QStringLiteral(SENTREL_PROGRAM), {u"--help"_s}, environment(false));
    EXPECT_EQ(help.exitCode, 0) << help.text();
    for (const char *option :
        {"--help", "--version", "--data-dir", "--check-now", "--send-test-mail", "--import",
            "--dry-run", "--export"})
        EXPECT_TRUE(help.out.contains(QLatin1String(option))) << option << ": " << help.text();

    const ProgramRun version
        = run(QStringLiteral(SENTREL_PROGRAM), {u"--version"_s}, environment(false));
    EXPECT_EQ(version.exitCode, 0) << version.text();
    // Adjacent literals merge before the _s suffix applies, so the macro's text becomes part of
    // one UTF-16 literal. This needs SENTREL_VERSION to be a string literal, not a number or an
    // expression.
    EXPECT_EQ(version.out.trimmed(), u"Sentrel " SENTREL_VERSION ""_s) << version.text();

    const ProgramRun wrong
        = run(QStringLiteral(SENTREL_PROGRAM), {u"--no-such-option"_s}, environment(false));
    // A wrong command line gives 2, which a script can tell from 1, a site that is down. The
    // complaint goes to stderr, so a reader of stdout gets nothing to misread.
    EXPECT_EQ(wrong.exitCode, 2) << wrong.text();
    EXPECT_TRUE(wrong.out.isEmpty()) << wrong.text();
    EXPECT_TRUE(wrong.err.contains(u"no-such-option"_s)) << wrong.text();
}

// One pass over four sites that differ in one point each: content as stored, content changed,
// connection refused, and inactive. The printed lines, the requests that reached the server and
// the database rows are then compared for the same pass.
TEST_F(ProgramTest, CheckNowChecksEveryActiveSiteAsAPassInTheWindowDoes)
{
    HttpServer web;
    ASSERT_TRUE(web.isListening());
    web.setPage("<p>the shop is open</p>");
    const QString upUrl = web.url(u"/page"_s);
    const QString changedUrl = web.url(u"/page?changed"_s);
    const RefusedPort refused;
    const QString refusedUrl = refused.url();
    {
        const auto store = openData();
        // Ids in a new store follow the order of addSite, so this list makes the matching page 1,
        // the changed one 2, the refused one 3 and the inactive one 4. The id tests and the
        // expected lines below rest on that order.
        for (const QString &url : {upUrl, changedUrl, refusedUrl, web.url(u"/inactive"_s)}) {
            const qint16 id = store->addSite();
            changeSite(*store, id, [&](Site &site) {
                site.url = url;
                site.method = u"get"_s;
                site.active = id != 4;
            });
        }
        // Saved under a key the program does not have.
        changeSite(*store, 1, [](Site &site) {
            // openData generates a new key at each call, so the program meets a password it cannot
            // decrypt. The check has to go on with an empty password and say so on stderr, as
            // asserted after the run.
            site.userName = u"admin"_s;
            site.password = u"secret"_s;
        });
        // The server gives the same page for sites 1 and 2, so the stored copy decides: equal for
        // 1, different for 2. Site 3 gets a copy that would match, so its DOWN has to come from
        // the refused connection and not from a comparison.
        store->updateContentCompare(1, u"<p>the shop is open</p>"_s);
        store->updateContentCompare(2, u"<p>the page as it was</p>"_s);
        store->updateContentCompare(3, u"<p>the shop is open</p>"_s);
    }

    const ProgramRun checked = runHeadless({u"--check-now"_s});

    // One failing site is enough for 1. A crash or a timeout could not pass for it, because run
    // turns both into -1.
    EXPECT_EQ(checked.exitCode, 1) << checked.text();
    const QStringList lines = checked.out.trimmed().split(u'\n');
    ASSERT_EQ(lines.size(), 3) << checked.text();
    EXPECT_EQ(lines[0], u"UP 1 "_s + upUrl);
    EXPECT_EQ(lines[1], u"DOWN 2 "_s + changedUrl + u" content differs"_s);
    EXPECT_TRUE(lines[2].startsWith(u"DOWN 3 "_s + refusedUrl + u' ')) << lines[2].toStdString();
    // The line must be longer than its prefix, so some reason follows the address. Its wording is
    // left open, except that it must not be the content verdict checked next.
    EXPECT_GT(lines[2].size(), (u"DOWN 3 "_s + refusedUrl + u' ').size());
    EXPECT_FALSE(lines[2].endsWith(u"content differs"_s)) << lines[2].toStdString();
    // Sites 1 and 2 make one request each. Site 3 goes to the refused port and site 4 is inactive,
    // which leaves 2.
    EXPECT_EQ(web.requestCount(), 2) << "the inactive site is left out";
    EXPECT_TRUE(checked.err.contains(u"could not be read"_s)) << checked.text();
    for (const HttpRequestRecord &request : web.requests()) {
        if (request.query.isEmpty()) { // site 1's
            // mid(6) cuts off "Basic " (five letters and a space); the rest decodes to user name,
            // colon, password. Nothing after the colon shows that the unreadable password went out
            // empty rather than in its stored form.
            EXPECT_EQ(QByteArray::fromBase64(request.header("Authorization").mid(6)),
                QByteArray("admin:"));
        }
    }

    // Recorded as Start's first pass records: status, counters, time, log.
    {
        const auto store = openData();
        // The values of siteRow are status, successes, failures, whether lastChecked has left its
        // never-checked value, and the number of log rows. Site 1 reads as up, one success, no
        // failure, checked, logged once.
        EXPECT_EQ(siteRow(*store, 1), (QVariantList{true, 1, 0, true, 1}));
        EXPECT_EQ(siteRow(*store, 2), (QVariantList{false, 0, 1, true, 1}));
        EXPECT_EQ(siteRow(*store, 3), (QVariantList{false, 0, 1, true, 1}));
        // The inactive site keeps its starting values: lastChecked is untouched and nothing is
        // logged for it.
        EXPECT_EQ(siteRow(*store, 4), (QVariantList{false, 0, 0, false, 0}));
    }

    // With the failing sites inactive every checked site is up.
    auto again = openData();
    for (const qint16 failing : {2, 3})
        changeSite(*again, failing, [](Site &site) { site.active = false; });
    // This store is not in a block of its own, so it has to be closed by hand before the program
    // opens the same data.
    again.reset();
    const ProgramRun allUp = runHeadless({u"--check-now"_s});
    EXPECT_EQ(allUp.exitCode, 0) << allUp.text();
    EXPECT_EQ(allUp.out.trimmed(), u"UP 1 "_s + upUrl) << allUp.text();
}

// Each line comes out as soon as it and every line before it are known. The
// pass takes a result when its slot is next used, or once every slot is free:
// the first two results are out while later sites are still fetched, and the
// last five, which the slow sixth site holds back until it ends, come in site
// order although the pass records the sixth and seventh first.
TEST_F(ProgramTest, CheckNowPrintsEachLineOnceTheLinesBeforeItAreKnown)
{
    HttpServer web;
    ASSERT_TRUE(web.isListening());
    const RefusedPort refused;
    QStringList urls;
    // The server keeps an answer to /held back until releaseHeld names its query, so the test
    // decides in which order the checks end. The number in the query tells the requests apart.
    for (int n = 1; n <= 5; ++n)
        urls << web.url(u"/held?n=%1"_s.arg(n));
    urls << web.url(u"/held?n=slow"_s) << refused.url();
    {
        const auto store = openData();
        for (const QString &url : std::as_const(urls)) {
            const qint16 id = store->addSite();
            changeSite(*store, id, [&](Site &site) {
                site.url = url;
                site.method = u"get"_s;
            });
            // The copy equals the text of a held answer, so a released site comes out as UP.
            store->updateContentCompare(id, u"held"_s);
        }
        // A long timeout, so that a held request ends when the test releases it and not by running
        // out of time.
        changeSettings(*store, [&](Settings &values) { values.timeout = 600; });
    }
    // Uses start instead of run, because the output has to be read while the process is still at
    // work.
    const auto process = start(QStringLiteral(SENTREL_PROGRAM),
        {u"--data-dir"_s, data.path(), u"--check-now"_s}, environment(false));
    QString out;
    // Each call moves whatever has arrived into out and counts the line ends since the start. The
    // buffer is not read anywhere else, so a count is up to date just after a call.
    const auto lines = [&] {
        out += QString::fromUtf8(process->readAllStandardOutput());
        return out.count(u'\n');
    };
    const auto waitForLines = [&](qsizetype count) {
        return QTest::qWaitFor([&] { return lines() >= count; }, programWaitMs);
    };

    // Sites 1 to 5 take the five slots; each released one frees its slot for the next site.
    ASSERT_TRUE(QTest::qWaitFor([&] { return web.inFlight() == 5; }, programWaitMs));
    web.releaseHeld(u"n=1"_s);
    ASSERT_TRUE(waitForLines(1)) << "no line while sites were fetched: " << out.toStdString();
    web.releaseHeld(u"n=2"_s);
    ASSERT_TRUE(waitForLines(2)) << out.toStdString();
    // No site is left to take these three slots, so results 3, 4 and 5 stay in them until the slow
    // site has ended too.
    for (const QString &n : {u"n=3"_s, u"n=4"_s, u"n=5"_s})
        web.releaseHeld(n);
    // One request in flight means that 3, 4 and 5 have been answered and the slow one has not.
    // Site 7 does not count here, as its refused port is not this server.
    ASSERT_TRUE(QTest::qWaitFor([&] { return web.inFlight() == 1; }, programWaitMs));
    EXPECT_EQ(lines(), 2) << "the pass waits for the slow site";
    web.releaseHeld(u"n=slow"_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return process->state() == QProcess::NotRunning; }, programWaitMs));
    // Output that arrived between the last poll and the exit is still in the process object's
    // buffer. Without this last call the final lines could be missing from out.
    lines();

    EXPECT_EQ(process->exitCode(), 1) << out.toStdString();
    const QStringList printed = out.trimmed().split(u'\n');
    // Asserted, not just expected, because the loop and the last check index into the list up to
    // 6.
    ASSERT_EQ(printed.size(), 7) << out.toStdString();
    for (int id = 1; id <= 6; ++id)
        EXPECT_EQ(printed[id - 1], u"UP %1 "_s.arg(id) + urls[id - 1]) << out.toStdString();
    EXPECT_TRUE(printed[6].startsWith(u"DOWN 7 "_s + urls[6] + u' ')) << out.toStdString();
}

// A site that must fail twice in a row before it counts as down: the first run
// finds it failing (no alert, exit code as for up), the second down.
TEST_F(ProgramTest, CheckNowAppliesTheSitesAlertPolicy)
{
    // Both runs meet the same refused port, so the difference between them comes from what the
    // first one recorded.
    const RefusedPort refused;
    const QString refusedUrl = refused.url();
    {
        const auto store = openData();
        const qint16 id = store->addSite();
        changeSite(*store, id, [&](Site &site) {
            site.url = refusedUrl;
            site.method = u"get"_s;
        });
        // With downAfter at 2 the first run has one failure in a row, below the limit: FAILING and
        // exit code 0. The second makes it two: DOWN and 1. Each run is a new process, so the
        // count has to survive in the database.
        store->connection().run(u"update sites set downAfter = 2 where idSite = ?"_s, {id});
    }
    const ProgramRun first = runHeadless({u"--check-now"_s});
    EXPECT_EQ(first.exitCode, 0) << first.text();
    EXPECT_TRUE(first.out.startsWith(u"FAILING 1 "_s + refusedUrl + u' ')) << first.text();
    const ProgramRun second = runHeadless({u"--check-now"_s});
    EXPECT_EQ(second.exitCode, 1) << second.text();
    EXPECT_TRUE(second.out.startsWith(u"DOWN 1 "_s + refusedUrl + u' ')) << second.text();
}

// A site inside a maintenance window is checked and counts as up, its line
// naming a failed check's reason (and in the monitoring-plugin line too); the
// alerts of the pass, grouped, go out as one mail when the pass ends, before
// the program exits.
TEST_F(ProgramTest, CheckNowNamesSitesUnderMaintenanceAndSendsTheGroupAtItsEnd)
{
    HttpServer web;
    ASSERT_TRUE(web.isListening());
    web.setPage("<p>the shop is open</p>");
    SmtpServer mail;
    ASSERT_TRUE(mail.isListening());
    // Four addresses with the same page behind them. The queries make the sites distinct, so each
    // printed line can be matched to its site.
    const QStringList urls{web.url(u"/page"_s), web.url(u"/page?changed"_s),
        web.url(u"/page?second"_s), web.url(u"/page?third"_s)};
    {
        const auto store = openData();
        for (const QString &url : urls) {
            const qint16 id = store->addSite();
            changeSite(*store, id, [&](Site &site) {
                site.url = url;
                site.alertEmail = true;
                site.email = u"ops@example.org"_s;
            });
            // Site 1 alone gets a matching copy; 2, 3 and 4 fail their comparison. With windows on
            // 1 and 2, the pass has a good and a failing site under maintenance and two failing
            // ones outside it.
            store->updateContentCompare(id, id == 1 ? u"<p>the shop is open</p>"_s : u"other"_s);
        }
        // Taken from the system clock and not from the fixture's ManualClock, which the program's
        // process cannot see. An hour to either side keeps the window open through every run of
        // this test.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        for (const qint16 id : {1, 2}) {
            MaintenanceWindow window;
            window.idSite = id;
            window.kind = MaintenanceWindow::Kind::Once;
            window.fromUtc = now.addSecs(-3600);
            window.toUtc = now.addSecs(3600);
            store->addMaintenanceWindow(window);
        }
        changeSettings(*store, [&](Settings &values) {
            values.smtpServer = u"127.0.0.1:"_s + QString::number(mail.port());
            values.emailAlerts = true;
            // An hour is far longer than the pass takes, so the mail has to be sent by the end of
            // the pass and not by the grouping time running out.
            values.alertGroupSeconds = 3600;
        });
    }

    const ProgramRun checked = runHeadless({u"--check-now"_s});

    EXPECT_EQ(checked.exitCode, 1) << checked.text();
    // Site 1 passed its check and gets no reason; site 2 failed and names it, yet still under
    // MAINTENANCE. The exit code 1 above comes from 3 and 4.
    EXPECT_EQ(checked.out.trimmed().split(u'\n'),
        (QStringList{u"MAINTENANCE 1 "_s + urls[0], u"MAINTENANCE 2 "_s + urls[1] + u" content differs"_s,
            u"DOWN 3 "_s + urls[2] + u" content differs"_s,
            u"DOWN 4 "_s + urls[3] + u" content differs"_s}))
        << checked.text();
    ASSERT_EQ(mail.mails().size(), 1) << "sent before the program ended";
    // The 2 stands for sites 3 and 4. Site 2 failed its comparison as well, but its maintenance
    // window keeps it out of the alert.
    EXPECT_EQ(mail.lastMail().header("Subject"), "2 WEB SITES ARE DOWN - message from sentrel");

    auto store = openData();
    // This leaves just the two sites under maintenance, one of them still failing. The next runs
    // must give 0 and leave the mail count at 1.
    for (const qint16 id : {3, 4})
        changeSite(*store, id, [](Site &site) { site.active = false; });
    store.reset();
    const ProgramRun maintained = runHeadless({u"--check-now"_s});
    EXPECT_EQ(maintained.exitCode, 0) << "as if up: " << maintained.text();
    EXPECT_EQ(mail.mails().size(), 1);
    const ProgramRun plugin = runHeadless({u"--check-now"_s, u"--format"_s, u"nagios"_s});
    EXPECT_EQ(plugin.exitCode, 0) << plugin.text();
    // The failing site 2 is counted among the sites that are up. What follows the bar is left open
    // here.
    EXPECT_TRUE(plugin.out.startsWith(u"SENTREL OK - 2 sites up | "_s)) << plugin.text();
    EXPECT_EQ(mail.mails().size(), 1);
}

// A site that compares by a rule is down for the rule's reason.
TEST_F(ProgramTest, CheckNowNamesTheCompareRulesReason)
{
    HttpServer web;
    ASSERT_TRUE(web.isListening());
    web.setPage("<p>the shop is open</p>\n<p>Generated at 10:05</p>");
    // Ignore leaves out the line matching the pattern, so 10:05 on the page against 9:00 in the
    // stored copy does not count and site 1 is up. Contains takes one pattern per line: "open" is
    // found, "Closed today" is not. Status needs no pattern and fails on the 500.
    const QList<std::pair<QString, CompareRule>> sites{
        {web.url(u"/page"_s), {CompareMode::Ignore, u"<p>Generated at .*</p>"_s, false}},
        {web.url(u"/page?keyword"_s), {CompareMode::Contains, u"open\nClosed today"_s, false}},
        {web.url(u"/500"_s), {CompareMode::Status, QString(), false}},
    };
    {
        const auto store = openData();
        for (const auto &[url, rule] : sites) {
            const qint16 id = store->addSite();
            Site site = *store->site(id);
            site.url = url;
            site.compare = rule;
            store->saveSite(site);
            store->updateContentCompare(id, u"<p>the shop is open</p>\n<p>Generated at 9:00</p>"_s);
        }
    }

    const ProgramRun checked = runHeadless({u"--check-now"_s});

    EXPECT_EQ(checked.exitCode, 1) << checked.text();
    // Each reason names what failed: for site 2 the missing pattern alone, not the one that was
    // found, and for site 3 the status instead of a content difference.
    EXPECT_EQ(checked.out.trimmed().split(u'\n'),
        (QStringList{u"UP 1 "_s + sites[0].first,
            u"DOWN 2 "_s + sites[1].first + u" pattern not found: Closed today"_s,
            u"DOWN 3 "_s + sites[2].first + u" HTTP status 500"_s}))
        << checked.text();
}

// This machine's outage told from a site's: with the canaries refused too, a
// refused site is unknown (and the exit code says offline); the others get
// their lines as usual, a slow one with its time, a recovering one as such.
TEST_F(ProgramTest, CheckNowTellsThisMachinesOutageFromASites)
{
    HttpServer web;
    ASSERT_TRUE(web.isListening());
    const RefusedPort refused;
    // A port apart from the refused site's, so the address in the OFFLINE line can be told from
    // the one in the UNKNOWN line.
    const RefusedPort refusedCanary;
    const QStringList urls{web.url(u"/page"_s), refused.url(), web.url(u"/slow?ms=1200"_s),
        web.url(u"/page?recovering"_s)};
    {
        const auto store = openData();
        for (const QString &url : urls) {
            const qint16 id = store->addSite();
            changeSite(*store, id, [&](Site &site) {
                site.url = url;
                // Site 3's answer takes at least 1200 ms against a limit of 1000, so it is slow.
                // The 0 of the others sets no limit, or site 1 could not be plain UP.
                site.slowAfterMs = id == 3 ? 1000 : 0;
                // Sites 1 and 3 have no earlier check and count as up after one good answer,
                // despite the 2. It matters for site 4, which is set to down below and needs two
                // good checks in a row.
                site.upAfter = 2;
            });
        }
        // Site 4 was down: one good check makes it recovering.
        store->connection().run(u"update sites set status = 0, failure = 1, failedChecks = 1,"
                                " lastChecked = '2026-03-10 09:00:00' where idSite = 4"_s);
        changeSettings(*store, [&](Settings &values) { values.canaryUrls = refusedCanary.url(); });
    }

    const ProgramRun offline = runHeadless({u"--check-now"_s});

    EXPECT_EQ(offline.exitCode, 3) << offline.text();
    const QStringList lines = offline.out.trimmed().split(u'\n');
    // Four sites give five lines, because the OFFLINE line is added. It stands just before the
    // first site it explains, after the line of site 1, which was reached.
    ASSERT_EQ(lines.size(), 5) << offline.text();
    EXPECT_EQ(lines[0], u"UP 1 "_s + urls[0]);
    EXPECT_TRUE(lines[1].startsWith(u"OFFLINE no canary address answered ("_s + refusedCanary.url()))
        << offline.text();
    EXPECT_EQ(lines[2], u"UNKNOWN 2 "_s + urls[1] + u" Connection refused"_s);
    EXPECT_TRUE(lines[3].startsWith(u"SLOW 3 "_s + urls[2] + u' ')) << offline.text();
    EXPECT_TRUE(lines[3].endsWith(u" ms"_s)) << offline.text();
    // Split at spaces, the line is SLOW, 3, address, time, ms, so index 3 is the time. A missing
    // or non-numeric field becomes 0 and fails the comparison.
    EXPECT_GE(lines[3].split(u' ').value(3).toInt(), 1200) << offline.text();
    EXPECT_EQ(lines[4], u"RECOVERING 4 "_s + urls[3]);
    {
        const auto store = openData();
        // An unknown result adds a log row but leaves the status, both counters and lastChecked
        // alone, so this machine's outage is not held against the site.
        EXPECT_EQ(siteRow(*store, 2), (QVariantList{false, 0, 0, false, 1}))
            << "logged, the site otherwise as it was";
        EXPECT_EQ(siteRow(*store, 3), (QVariantList{true, 1, 0, true, 1}));
        // One good check out of the two needed: the status stays down, the success counter stays
        // 0, and the 1 is the failure written by the update above.
        EXPECT_EQ(siteRow(*store, 4), (QVariantList{false, 0, 1, true, 1}));
        changeSettings(*store, [&](Settings &values) { values.canaryUrls.clear(); });
    }

    // Without canaries the refused site is down, and the recovering one up.
    const ProgramRun down = runHeadless({u"--check-now"_s});
    // The same refusal now counts as the site's own fault, which gives 1 instead of 3. Site 4 gets
    // its second good check in a row, reaches its upAfter of 2 and is up.
    EXPECT_EQ(down.exitCode, 1) << down.text();
    const QStringList again = down.out.trimmed().split(u'\n');
    ASSERT_EQ(again.size(), 4) << down.text();
    EXPECT_TRUE(again[1].startsWith(u"DOWN 2 "_s + urls[1] + u' ')) << down.text();
    EXPECT_EQ(again[3], u"UP 4 "_s + urls[3]);
}

// While the system says it is disconnected no site is checked: every active
// one is unknown.
TEST_F(ProgramTest, CheckNowWhileTheSystemIsDisconnectedChecksNothing)
{
    FakeSystemBus &bus = FakeSystemBus::instance();
    ASSERT_TRUE(bus.isRunning()) << bus.error().toStdString();
    // Set before the program starts, so the check finds the machine disconnected. The fixture's
    // environment replaces the session bus address but leaves the system bus as the test process
    // has it.
    bus.networkManager().setState(FakeNetworkManager::disconnected);
    HttpServer web;
    ASSERT_TRUE(web.isListening());
    {
        const auto store = openData();
        for (const QString &url : {web.url(u"/page?a"_s), web.url(u"/page?b"_s)}) {
            const qint16 id = store->addSite();
            changeSite(*store, id, [&](Site &site) { site.url = url; });
        }
    }

    const ProgramRun checked = runHeadless({u"--check-now"_s});
    // The fake is one shared instance, so its state is put back as soon as the run is over.
    // Otherwise later tests in this process would start out disconnected.
    bus.networkManager().setState(FakeNetworkManager::connectedGlobal);

    EXPECT_EQ(checked.exitCode, 3) << checked.text();
    EXPECT_EQ(checked.out.trimmed().split(u'\n'),
        (QStringList{u"OFFLINE the system says this machine is not connected to any network"_s,
            u"UNKNOWN 1 "_s + web.url(u"/page?a"_s) + u" not checked, this machine is offline"_s,
            u"UNKNOWN 2 "_s + web.url(u"/page?b"_s) + u" not checked, this machine is offline"_s}))
        << checked.text();
    // The web server is up and would have answered. No request at all shows that the sites were
    // passed over, not fetched and then discounted.
    EXPECT_EQ(web.requestCount(), 0);
    const auto store = openData();
    // Not even a log row, unlike a site that was tried and found unknown behind silent canaries,
    // which gets one.
    EXPECT_EQ(siteRow(*store, 1), (QVariantList{false, 0, 0, false, 0}));
}

// The statuses a site expects and its JSON rules give their reasons too.
TEST_F(ProgramTest, CheckNowNamesUnexpectedStatusesAndJsonRules)
{
    HttpServer web;
    ASSERT_TRUE(web.isListening());
    web.setRoute(u"/health"_s, 200, R"({"status":"degraded"})", "application/json");
    {
        const auto store = openData();
        // Goes through saveSite with a whole Site, so each entry can change its request or its
        // compare rule in a lambda. The ids again follow the order of the calls.
        const auto add = [&](const QString &url, const std::function<void(Site &)> &change) {
            Site site = *store->site(store->addSite());
            site.url = url;
            change(site);
            store->saveSite(site);
        };
        // 500 lies outside 200-299, and the reason then names the status as not expected, in other
        // words than the Status compare rule uses.
        add(web.url(u"/500"_s), [](Site &site) { site.request->expectStatus = u"200-299"_s; });
        // The left side of the rule is a path into the JSON answer. /status leads to "degraded" in
        // the route set above, and the reason shows both the value found and the one wanted.
        add(web.url(u"/health"_s),
            [](Site &site) { site.compare = {CompareMode::Json, u"/status == \"ok\""_s, false}; });
        // The other way round: an error status that the site expects makes it up.
        add(web.url(u"/404"_s), [](Site &site) { site.request->expectStatus = u"404"_s; });
    }

    const ProgramRun checked = runHeadless({u"--check-now"_s});

    EXPECT_EQ(checked.exitCode, 1) << checked.text();
    EXPECT_EQ(checked.out.trimmed().split(u'\n'),
        (QStringList{u"DOWN 1 "_s + web.url(u"/500"_s) + u" HTTP status 500 is not expected"_s,
            u"DOWN 2 "_s + web.url(u"/health"_s) + u" json: /status is \"degraded\", not \"ok\""_s,
            u"UP 3 "_s + web.url(u"/404"_s)}))
        << checked.text();
}

// Three causes in turn: no database, a directory already held, and a file that is no database.
// Each gives 2 with a text on stderr, so a script does not take it for a site that is down.
TEST_F(ProgramTest, CheckNowSaysWhyItCannotRun)
{
    // No database yet: nothing to check.
    const ProgramRun empty = runHeadless({u"--check-now"_s});
    EXPECT_EQ(empty.exitCode, 2) << empty.text();
    EXPECT_TRUE(empty.err.contains(u"no database"_s, Qt::CaseInsensitive)) << empty.text();
    // The command must leave the directory as it found it, or a mistyped path would end up with a
    // new, empty database that has nothing to check.
    EXPECT_FALSE(QFile::exists(data.file(u"sentrel.db"_s))) << "none is made";

    // Another Sentrel holds the directory.
    openData().reset();
    {
        InstanceLock running(data.path());
        // The test itself holds the lock here. The database was made just before, so this refusal
        // cannot be the one about a missing database, and the block's end releases the lock for
        // the next case.
        ASSERT_EQ(running.claim(), InstanceLock::Claim::Taken);
        const ProgramRun held = runHeadless({u"--check-now"_s});
        EXPECT_EQ(held.exitCode, 2) << held.text();
        EXPECT_TRUE(held.err.contains(u"Sentrel is already running with the data in %1."_s.arg(
            QDir::toNativeSeparators(data.path()))))
            << held.text();
    }

    // A file that is no database.
    QFile::remove(data.file(u"sentrel.db"_s));
    // SQLite keeps these two files beside a database in WAL mode. They go as well, so that nothing
    // of the old database is left beside the new file.
    QFile::remove(data.file(u"sentrel.db-wal"_s));
    QFile::remove(data.file(u"sentrel.db-shm"_s));
    QFile spoiled(data.file(u"sentrel.db"_s));
    ASSERT_TRUE(spoiled.open(QIODevice::WriteOnly));
    // 200 lines of 23 bytes make 4600 bytes, well past SQLite's 100-byte header. The size matters:
    // SQLite opens an empty file as a new database instead of rejecting it.
    spoiled.write(QByteArray("this is not a database\n").repeated(200));
    spoiled.close();
    const ProgramRun unreadable = runHeadless({u"--check-now"_s});
    EXPECT_EQ(unreadable.exitCode, 2) << unreadable.text();
    EXPECT_FALSE(unreadable.err.isEmpty()) << unreadable.text();
}

// Four runs on the same data: accepted gives 0, a refused recipient 1, a refused connection 1, and
// a directory held by another copy 2. So 1 means that the mail failed and 2 that it was not tried.
TEST_F(ProgramTest, SendTestMailGoesThroughTheConfiguredServer)
{
    SmtpServer mail;
    ASSERT_TRUE(mail.isListening());
    {
        const auto store = openData();
        changeSettings(*store, [&](Settings &values) {
            values.smtpServer = u"127.0.0.1:%1"_s.arg(mail.port());
            values.senderEmail = u"sentrel@example.com"_s;
        });
    }

    const ProgramRun sent = runHeadless({u"--send-test-mail"_s, u"ops@example.org"_s});

    EXPECT_EQ(sent.exitCode, 0) << sent.text();
    EXPECT_EQ(sent.out.trimmed(), u"250 OK"_s) << sent.text();
    // Stops the test when no mail came, because the lines below take the last one apart.
    ASSERT_EQ(mail.mails().size(), 1);
    const SmtpMail got = mail.lastMail();
    EXPECT_EQ(got.mailFrom, "sentrel@example.com");
    EXPECT_EQ(got.rcptTo, QList<QByteArray>{"ops@example.org"});
    const QString body = QString::fromUtf8(got.body());
    EXPECT_TRUE(body.contains(u"Sentrel"_s)) << body.toStdString();
    // Host name and year are asked for here, not written out, since the program runs on the same
    // machine and should find the same values.
    EXPECT_TRUE(body.contains(QHostInfo::localHostName())) << body.toStdString();
    EXPECT_TRUE(body.contains(QString::number(QDate::currentDate().year()))) << body.toStdString();

    // A server that refuses the recipient: the step and its reply.
    mail.setReply("RCPT", "550 5.1.1 no such mailbox here\r\n");
    const ProgramRun rejected = runHeadless({u"--send-test-mail"_s, u"nobody@example.org"_s});
    EXPECT_EQ(rejected.exitCode, 1) << rejected.text();
    // stdout carries both the SMTP step that failed and the server's own words, so a user can see
    // which side refused and why.
    EXPECT_TRUE(rejected.out.contains(u"RCPT TO"_s)) << rejected.text();
    EXPECT_TRUE(rejected.out.contains(u"550 5.1.1 no such mailbox here"_s)) << rejected.text();

    // No server at all: the network error.
    const RefusedPort refusing;
    // The temporary store lives until the end of this statement, so it is closed again before the
    // next run.
    changeSettings(
        *openData(), [&](Settings &values) { values.smtpServer = refusing.hostAndPort(); });
    const ProgramRun refused = runHeadless({u"--send-test-mail"_s, u"ops@example.org"_s});
    EXPECT_EQ(refused.exitCode, 1) << refused.text();
    EXPECT_TRUE(refused.out.contains(u"refused"_s, Qt::CaseInsensitive)) << refused.text();

    // Beside a running Sentrel it refuses.
    InstanceLock running(data.path());
    ASSERT_EQ(running.claim(), InstanceLock::Claim::Taken);
    const ProgramRun held = runHeadless({u"--send-test-mail"_s, u"ops@example.org"_s});
    EXPECT_EQ(held.exitCode, 2) << held.text();
    // The accepted mail and the attempt with the refused recipient make 2. The refused connection
    // went to another port and adds nothing.
    EXPECT_EQ(mail.mails().size(), 2) << "no mail went out beside the running copy";
}

// --send-test-mail with each security of Setup, logging in over TLS.
TEST_F(ProgramTest, SendTestMailWorksWithEverySecurity)
{
    for (const auto &[security, serverTls] : {std::pair{"starttls", SmtpServer::Tls::StartTls},
             std::pair{"tls", SmtpServer::Tls::Implicit},
             std::pair{"none", SmtpServer::Tls::None}}) {
        // A new server in each round, so the mail and connection counts below start from zero. The
        // data directory, in contrast, is kept from round to round.
        SmtpServer mail;
        mail.setTls(serverTls);
        // This one flag drives the setup and the expectations: with either kind of TLS the server
        // asks for a login and the connection must be encrypted and authenticated, without TLS
        // neither.
        const bool login = serverTls != SmtpServer::Tls::None;
        if (login)
            mail.setAuth("sentrel", "app-pass");
        {
            const auto store = openData();
            // Clang 14 lets no lambda capture a structured binding.
            const QString securityName = QString::fromLatin1(security);
            changeSettings(*store, [&](Settings &values) {
                values.smtpServer = u"127.0.0.1:%1"_s.arg(mail.port());
                values.senderEmail = u"sentrel@example.com"_s;
                values.smtpSecurity = securityName;
                // Written in both cases, since the store outlives the round. The last round,
                // without TLS, has to clear the user name and the password that the two before it
                // left.
                values.smtpUserName = login ? u"sentrel"_s : QString();
                // The test server's certificate is accepted by its SHA-256 fingerprint, which this
                // setting holds in hex. Without it the program would have no reason to accept a
                // certificate made for tests.
                values.smtpTrustedCert = QString::fromLatin1(testCertificate().sha256Hex());
            });
            // In the clear: the program's key is not this store's (a value not
            // in the protected form reads as it is).
            store->connection().run(
                u"update control set smtpPassWord = ?"_s, {login ? u"app-pass"_s : QString()});
        }

        const ProgramRun sent = runHeadless({u"--send-test-mail"_s, u"ops@example.org"_s});

        EXPECT_EQ(sent.exitCode, 0) << security << ": " << sent.text();
        EXPECT_EQ(mail.mails().size(), 1) << security;
        // value(0) gives an empty record when nothing connected, so a round that failed earlier is
        // reported here instead of reading past the end of the list.
        EXPECT_EQ(mail.connections().value(0).encrypted, login) << security;
        EXPECT_EQ(mail.connections().value(0).authenticatedAs, login ? "sentrel" : "") << security;
    }
}

// --import prints a line per entry and the count, exits 0 when the file was
// read; --dry-run adds nothing; a file that cannot be read exits 1 and adds
// nothing; --export - writes the sites as CSV to stdout, without a password.
TEST_F(ProgramTest, ImportAndExportFromTheCommandLine)
{
    openData().reset();
    const QString list = scratch.file(u"sites.txt"_s);
    {
        QFile file(list);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // A comment, a new address, one that is not http or https, and a repeat of the first. The
        // comment gives no line and is not counted, hence 1 added and 2 skipped.
        file.write("# ours\nhttps://a.example/\nmailto:ops@example.org\nhttps://a.example/\n");
    }
    const QString expected = u"ADD https://a.example/\n"
                             "SKIP mailto:ops@example.org: not http or https\n"
                             "SKIP https://a.example/: already in the list with the same method\n"
                             "1 added, 2 skipped\n"_s;

    const ProgramRun dry = runHeadless({u"--import"_s, list, u"--dry-run"_s});
    EXPECT_EQ(dry.exitCode, 0) << dry.text();
    // Compared whole and untrimmed with the same text as the real import. The repeat is found in
    // the dry run too, although nothing was stored, so entries are also compared with earlier ones
    // of the same file.
    EXPECT_EQ(dry.out, expected) << dry.text();
    EXPECT_TRUE(openData()->sites().isEmpty()) << "a dry run adds nothing";

    const ProgramRun imported = runHeadless({u"--import"_s, list});
    EXPECT_EQ(imported.exitCode, 0) << imported.text();
    EXPECT_EQ(imported.out, expected) << imported.text();
    EXPECT_EQ(openData()->sites().size(), 1);

    const QString broken = scratch.file(u"jobs.yaml"_s);
    {
        QFile file(broken);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The square bracket opens a list that is not closed, which makes the file invalid YAML as
        // a whole.
        file.write("- url: [https://b.example/\n");
    }
    const ProgramRun unreadable = runHeadless({u"--import"_s, broken});
    EXPECT_EQ(unreadable.exitCode, 1) << unreadable.text();
    EXPECT_TRUE(unreadable.out.isEmpty()) << unreadable.text();
    EXPECT_TRUE(unreadable.err.contains(u"no valid YAML"_s)) << unreadable.text();
    // Still the one site from the first import: a file that cannot be read adds nothing.
    EXPECT_EQ(openData()->sites().size(), 1);

    // --dry-run has no meaning without --import, so it counts as a wrong command line (2), not as
    // a failed import (1).
    const ProgramRun wrong = runHeadless({u"--dry-run"_s});
    EXPECT_EQ(wrong.exitCode, 2) << wrong.text();
    // The ending of the file name picks the format: .xml is turned down as a wrong command line,
    // while .json further down is written.
    const ProgramRun wrongExport = runHeadless({u"--export"_s, scratch.file(u"sites.xml"_s)});
    EXPECT_EQ(wrongExport.exitCode, 2) << wrongExport.text();

    {
        const auto store = openData();
        // Gives the exports something to leave out: the flag hasPassword must become true while
        // this text must not appear.
        changeSite(*store, 1, [](Site &site) { site.password = u"S3cret"_s; });
    }
    const ProgramRun exported = runHeadless({u"--export"_s, u"-"_s});
    EXPECT_EQ(exported.exitCode, 0) << exported.text();
    // The header and the row of 25 fields are compared in full, line ends included, so a new
    // column, another order or a changed default for new sites shows up here. Two commas in a row
    // are an empty field. The row ends in true,false: a password is stored, one for the client
    // certificate is not.
    EXPECT_EQ(exported.out,
        u"idSite,url,method,active,interval,compareMode,comparePattern,compareTrim,downAfter,"
        "alertRecovery,alertRepeat,tags,upAfter,slowAfterMs,alertSlow,authKind,clientCert,"
        "timeoutSeconds,followRedirects,expectStatus,useProxy,trustedCert,postVars,hasPassword,"
        "hasClientCertPassWord\r\n"
        "1,https://a.example/,get,true,10,exact,,false,1,false,0,,1,0,false,basic,,0,true,,true,,,"
        "true,false\r\n"_s)
        << exported.text();

    const ProgramRun toFile = runHeadless({u"--export"_s, scratch.file(u"sites.json"_s)});
    EXPECT_EQ(toFile.exitCode, 0) << toFile.text();
    QFile json(scratch.file(u"sites.json"_s));
    ASSERT_TRUE(json.open(QIODevice::ReadOnly));
    const QByteArray written = json.readAll();
    // The flag shows that the site with the password did reach the file. Without this, the next
    // check would also pass on an export that is empty.
    EXPECT_TRUE(written.contains("\"hasPassword\": true")) << written.toStdString();
    EXPECT_FALSE(written.contains("S3cret"));
}

TEST_F(ProgramTest, DataDirIsMadeAndSeededWhenMissing)
{
    // Neither "new" nor "data" below it exists yet, so the program has to make both levels.
    const QString fresh = data.file(u"new/data"_s);
    // Calls run directly, because runHeadless would pass the fixture's own directory and give no
    // display. The environment makes the window close by itself, so run can wait for its end.
    const ProgramRun window
        = run(QStringLiteral(SENTREL_PROGRAM), {u"--data-dir"_s, fresh}, windowThatQuits());
    EXPECT_EQ(window.exitCode, 0) << window.text();
    EXPECT_TRUE(QFile::exists(fresh + u"/sentrel.db"_s));
    EXPECT_TRUE(QFile::exists(fresh + u"/email.txt"_s)) << "seeded with the bundled resources";
    EXPECT_TRUE(QFile::exists(fresh + u"/images/start.bmp"_s));
}

// --start starts monitoring with nobody pressing Start; --minimized on a
// desktop without a tray shows the window as usual.
TEST_F(ProgramTest, TheWindowStartsMonitoringWithStart)
{
    HttpServer web;
    ASSERT_TRUE(web.isListening());
    web.setPage("<p>the shop is open</p>");
    {
        const auto store = openData();
        const qint16 id = store->addSite();
        changeSite(*store, id, [&](Site &site) {
            site.url = web.url(u"/page"_s);
            site.method = u"get"_s;
        });
    }
    // The environment has a display but no SENTREL_QUIT_AFTER_START, since the window has to stay
    // open until monitoring has made a request. For the same reason this is start and not run.
    const auto window = start(QStringLiteral(SENTREL_PROGRAM),
        {u"--data-dir"_s, data.path(), u"--start"_s, u"--minimized"_s}, environment(true));
    ASSERT_TRUE(window->waitForStarted(programWaitMs));
    // A request at the web server is the proof that monitoring began, as nothing in the test
    // operates the window. The wait also turns the event loop that lets this server answer.
    EXPECT_TRUE(QTest::qWaitFor([&] { return web.requestCount() > 0; }, programWaitMs))
        << QString::fromUtf8(window->readAllStandardError()).toStdString();
    EXPECT_EQ(window->state(), QProcess::Running);
    // The window would stay open, so it is ended by force. Waiting for its end keeps the program
    // from still using the data directory when the fixture removes it.
    window->kill();
    window->waitForFinished(programWaitMs);
}

TEST_F(ProgramTest, ASecondStartOnTheSameDataSaysSoAndEnds)
{
    const QStringList onData{u"--data-dir"_s, data.path()};
    const auto first = start(QStringLiteral(SENTREL_PROGRAM), onData, environment(true));
    ASSERT_TRUE(first->waitForStarted(programWaitMs));
    // Waits until the first copy has got as far as making its database. Without this the second
    // start could race it for the directory and win.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(data.file(u"sentrel.db"_s)); }, programWaitMs));

    // Should this copy open its window by mistake, it would close again and exit with 0. That
    // fails the expectations below at once instead of holding the test up until the time limit.
    const ProgramRun second = run(QStringLiteral(SENTREL_PROGRAM), onData, windowThatQuits());
    EXPECT_TRUE(second.finished) << second.text();
    EXPECT_NE(second.exitCode, 0) << second.text();
    EXPECT_TRUE(second.err.contains(u"Sentrel is already running with the data in %1."_s.arg(
        QDir::toNativeSeparators(data.path()))))
        << second.text();
    EXPECT_EQ(first->state(), QProcess::Running) << "the first copy ran on";
    const ProgramRun check = runHeadless({u"--check-now"_s});
    EXPECT_EQ(check.exitCode, 2) << check.text();

    // The first copy crashes: the next start takes its lock over.
    first->kill();
    // The next start has to come after the process is really gone, or it would still meet a
    // running owner. A killed process cleans nothing up, so the third start must see for itself
    // that the owner is dead.
    first->waitForFinished(programWaitMs);
    const ProgramRun third = run(QStringLiteral(SENTREL_PROGRAM), onData, windowThatQuits());
    EXPECT_EQ(third.exitCode, 0) << third.text();
}

// The lock file goes while a window runs (deleted by hand or by a cleaner of
// old files): a second start still reaches the running copy through its local
// socket and refuses, the window and every command that takes the data alike.
TEST_F(ProgramTest, ASecondStartRefusesWhileTheRunningCopyAnswersWhateverTheLockFileSays)
{
    const QStringList onData{u"--data-dir"_s, data.path()};
    const auto first = start(QStringLiteral(SENTREL_PROGRAM), onData, environment(true));
    ASSERT_TRUE(first->waitForStarted(programWaitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(data.file(u"sentrel.db"_s)); }, programWaitMs));
    // Must succeed for the test to mean anything: with the lock file still there, the refusals
    // below could come from the file and not from the running copy's answer.
    ASSERT_TRUE(QFile::remove(data.file(InstanceLock::lockFileName())));
    const QString refusal = u"Sentrel is already running with the data in %1."_s.arg(
        QDir::toNativeSeparators(data.path()));

    const ProgramRun window = run(QStringLiteral(SENTREL_PROGRAM), onData, windowThatQuits());
    EXPECT_EQ(window.exitCode, InstanceLock::heldExitCode) << window.text();
    EXPECT_TRUE(window.err.contains(refusal)) << window.text();
    // The window reports heldExitCode, the commands 2, as for their other reasons not to run. The
    // refusal text is the same for each.
    for (const QStringList &command :
        {QStringList{u"--check-now"_s}, QStringList{u"--send-test-mail"_s, u"ops@example.org"_s}}) {
        const ProgramRun headless = runHeadless(command);
        EXPECT_EQ(headless.exitCode, 2)
            << command.join(u' ').toStdString() << ": " << headless.text();
        EXPECT_TRUE(headless.err.contains(refusal)) << headless.text();
    }
    // A start that claimed the directory would have written a new lock file, so its absence shows
    // that the refused ones stopped before that.
    EXPECT_FALSE(QFile::exists(data.file(InstanceLock::lockFileName())))
        << "a refused start took the directory";
    EXPECT_EQ(first->state(), QProcess::Running) << "the first copy ran on";
    first->kill();
    first->waitForFinished(programWaitMs);
}

// A failed check's evidence and a period's report, from the program as a
// script runs it; a report whose first day comes after its last is a wrong
// command line.
TEST_F(ProgramTest, EvidenceAndReportShowWhatTheChecksFound)
{
    const RefusedPort refused;
    {
        const auto store = openData();
        const qint16 id = store->addSite();
        changeSite(*store, id, [&](Site &site) { site.url = refused.url(); });
    }
    // The check's local day, also should midnight come while the test runs.
    const QString firstDay = QDate::currentDate().toString(Qt::ISODate);
    // Exit code 1 confirms that the site was found down. The evidence and the report below need
    // this failed check.
    ASSERT_EQ(runHeadless({u"--check-now"_s}).exitCode, 1);

    const ProgramRun evidence = runHeadless({u"--evidence"_s, u"1"_s});
    EXPECT_EQ(evidence.exitCode, 0) << evidence.text();
    const QStringList fields = evidence.out.trimmed().split(u' ');
    // Having at least four fields keeps the last one, which must be 0, apart from the second and
    // third checked through mid(1, 2).
    ASSERT_GE(fields.size(), 4) << evidence.text();
    EXPECT_EQ(fields.mid(1, 2), (QStringList{u"failure"_s, u"-"_s})) << evidence.text();
    EXPECT_EQ(fields.last(), u"0"_s) << evidence.text();
    EXPECT_EQ(evidence.out.count(u'\n'), 1) << evidence.text();
    const ProgramRun shown = runHeadless({u"--evidence"_s, u"1"_s, u"--show"_s, u"1"_s});
    EXPECT_EQ(shown.exitCode, 0) << shown.text();
    EXPECT_EQ(shown.out, u"\n"_s) << "no answer, no headers, no body";

    // Asked for again after the check, so the two dates enclose it. With a start at 23:59 and a
    // check after midnight, the report covers both days and still holds the check.
    const QString lastDay = QDate::currentDate().toString(Qt::ISODate);
    const QString csvFile = scratch.file(u"today.csv"_s);
    const ProgramRun report = runHeadless(
        {u"--report"_s, firstDay, lastDay, u"--format"_s, u"csv"_s, u"--output"_s, csvFile});
    EXPECT_EQ(report.exitCode, 0) << report.text();
    QFile csv(csvFile);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly)) << report.text();
    // The lines end in CRLF. Index 0 is the header and 1 the site's row; when there is no row,
    // value gives an empty string and the next check fails cleanly.
    const QString row = QString::fromUtf8(csv.readAll()).split(u"\r\n"_s).value(1);
    EXPECT_TRUE(row.startsWith(u"1,"_s + refused.url() + u",1,0,1,0.000,1,"_s))
        << "checked once, down: " << row.toStdString();

    // The second of March as first day and the first as last. It is refused as a wrong command
    // line, with nothing on stdout and the date named on stderr; a word that is no date, as in the
    // run after it, also gives 2.
    const ProgramRun backwards = runHeadless({u"--report"_s, u"2026-03-02"_s, u"2026-03-01"_s});
    EXPECT_EQ(backwards.exitCode, 2) << backwards.text();
    EXPECT_TRUE(backwards.out.isEmpty()) << backwards.text();
    EXPECT_TRUE(backwards.err.contains(u"2026-03-02"_s)) << backwards.text();
    const ProgramRun noDate = runHeadless({u"--report"_s, u"2026-03-01"_s, u"soon"_s});
    EXPECT_EQ(noDate.exitCode, 2) << noDate.text();
}

} // namespace
} // namespace sentrel::test
