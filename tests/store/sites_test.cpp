/*
 * Checks how the store keeps its sites: creating, saving and deleting them, the lists and waiting
 * times that drive checking, and the flags and counters. Results are mostly read through
 * TextArray, whose rows and columns count from 1, and otherwise with raw SQL. The fixture's clock
 * and setLastChecked place a site at an exact moment, which the due tests depend on. The last
 * tests cover where the database file lives and what happens when the file is not a database.
 */
#include "base/timestamp.h"
#include "store/store.h"
#include "store/store_error.h"
#include "store/text_array.h"
#include "support/store_fixture.h"
#include "support/temp_program_dir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace sentrel::test {
namespace {

// The columns of the arrays from getArraySites and getArraySitesActiveTrue, starting at 1. The
// order has to follow those arrays, since siteRow walks from the first to the last value.
enum Column {
    IdSite = 1,
    Url,
    Method,
    Active,
    TInterval,
    LastChecked,
    AlertEmail,
    Email,
    SUserName,
    SPassWord,
    Status,
    Success,
    Failure
};

// The result is an ordinary list counted from 0, so column c is found at c - 1; that is why later
// tests write Url - 1 and Active - 1.
QStringList siteRow(const TextArray &sites, int row)
{
    QStringList columns;
    for (int c = IdSite; c <= Failure; ++c)
        columns << sites(c, row);
    return columns;
}

QList<int> idsOf(const TextArray &sites)
{
    QList<int> ids;
    // Rows run from 1 up to and including the bound. An empty array has bound 0, so the loop does
    // not run and the list is empty.
    for (int r = 1; r <= sites.rowBound(); ++r)
        ids << sites(IdSite, r).toInt();
    return ids;
}

QList<int> idsOf(const QList<Site> &sites)
{
    QList<int> ids;
    for (const Site &site : sites)
        ids << site.id;
    return ids;
}

// For lists compared without regard to order. It works on its own copy, so the caller's list stays
// as it was.
QList<int> sorted(QList<int> ids)
{
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Builds the expected text with the project's own converter from a UTC time, so the tests don't
// spell out the display format.
QString general(const char *utcText)
{
    return timestamp::toGeneralText(utcAt(QString::fromLatin1(utcText)));
}

// getMinWaitTime answers five entries even when there is no active site; id 0 marks that case. The
// ASSERT leaves just this helper on a wrong size, not the calling test.
void expectNoSiteDue(const QVariantList &next)
{
    ASSERT_EQ(next.size(), 5);
    EXPECT_TRUE(next[0].toString().isEmpty());
    EXPECT_EQ(next[1].toInt(), 0);
    EXPECT_EQ(next[2].toString(), QString());
    EXPECT_EQ(next[3].toLongLong(), 0);
    EXPECT_EQ(next[4].toLongLong(), 0);
}

class SitesTest : public StoreTest
{
protected:
    // updateSites writes the whole set of editor fields, so this also empties the alert address,
    // user name and password.
    void saveSite(qint16 id, const QString &url, bool active, qint16 interval)
    {
        store->updateSites(
            id, url, u"GET"_s, active, interval, false, QString(), QString(), QString());
    }

    // Use it with a positive id: for 0 or a negative id getArraySites answers the whole table, and
    // row 1 would be whichever site comes first.
    std::pair<QString, QString> counters(qint16 id)
    {
        const TextArray site = store->getArraySites(id);
        return {site(Success, 1), site(Failure, 1)};
    }
};

TEST_F(SitesTest, NewDatabaseHoldsItsTablesAndOneSettingsRow)
{
    // Canonical paths resolve links, so a temporary directory reached through a link still
    // compares equal.
    EXPECT_EQ(QFileInfo(store->databasePath()).canonicalFilePath(),
        QFileInfo(dir.file(u"sentrel.db"_s)).canonicalFilePath());

    QStringList tables;
    // Names are lowered because SQLite keeps the spelling given when a table was created, while it
    // ignores case when looking one up.
    for (const QVariantList &row :
        rows(u"select lower(name) from sqlite_master where type = 'table'"_s))
        tables << row.first().toString();
    for (const QString &table : {u"sites"_s, u"postvars"_s, u"log"_s, u"control"_s})
        EXPECT_TRUE(tables.contains(table)) << table.toStdString();

    EXPECT_EQ(rows(u"select id from control"_s), (QList<QVariantList>{{1}}));
    // Opening an existing database must neither add a second settings row nor lose the site.
    store->addSite();
    reopen();
    EXPECT_EQ(rows(u"select id from control"_s), (QList<QVariantList>{{1}}));
    EXPECT_EQ(idsOf(store->sites()), QList<int>{1});
}

TEST_F(SitesTest, EmptyTableAnswersEmptyLists)
{
    const TextArray all = store->getArraySites(0);
    // The columns are there even without rows, so a caller may rely on the column bound of an
    // empty answer.
    EXPECT_EQ(all.columnBound(), 13);
    EXPECT_EQ(all.rowBound(), 0);
    EXPECT_EQ(store->getArraySites(7).rowBound(), 0);
    EXPECT_EQ(store->getArraySitesActiveTrue(0).rowBound(), 0);
    EXPECT_EQ(store->getArraySitesActiveTrue(1).rowBound(), 0);
    expectNoSiteDue(store->getMinWaitTime());
    EXPECT_FALSE(store->getActive(1));
    EXPECT_FALSE(store->getStatus(1));
    EXPECT_EQ(store->getContentCompare(1), QString());
    EXPECT_EQ(store->addSite(), 1);
}

// The last check is set to the start of 2000, so a new site is long overdue and appears in the due
// list at once. Flags come as the texts True and False, and the address, user name and password as
// the text NULL.
TEST_F(SitesTest, NewSiteHasDefaultsAndIsDueAtOnce)
{
    ASSERT_EQ(store->addSite(), 1);

    const TextArray sites = store->getArraySites(1);
    ASSERT_EQ(sites.rowBound(), 1);
    EXPECT_EQ(siteRow(sites, 1),
        (QStringList{u"1"_s, u"http://localhost"_s, u"GET"_s, u"True"_s, u"10"_s,
            general("2000-01-01 00:00:00"), u"False"_s, u"NULL"_s, u"NULL"_s, u"NULL"_s, u"False"_s,
            u"0"_s, u"0"_s}));
    // Row 0 and column 0 exist but hold empty text, because the data starts at 1.
    for (int c = 0; c <= 13; ++c)
        EXPECT_EQ(sites(c, 0), QString()) << "row 0, column " << c;
    EXPECT_EQ(sites(0, 1), QString());
    EXPECT_EQ(scalar(u"select lastChecked from sites where idSite = 1"_s).toString(),
        u"2000-01-01 00:00:00"_s);
    EXPECT_EQ(store->getContentCompare(1), QString());

    EXPECT_EQ(idsOf(store->getArraySitesActiveTrue(0)), QList<int>{1});
    const QVariantList next = store->getMinWaitTime();
    ASSERT_EQ(next.size(), 5);
    EXPECT_EQ(next[1].toInt(), 1);
    EXPECT_EQ(next[2].toString(), u"http://localhost"_s);
    // The interval of 10 minutes is answered in seconds. The next entry takes from it the seconds
    // since the last check, which makes it far below zero here.
    EXPECT_EQ(next[3].toLongLong(), 600);
    EXPECT_EQ(next[4].toLongLong(), 600 - utcAt(u"2000-01-01 00:00:00"_s).secsTo(clock.nowUtc()));
}

TEST_F(SitesTest, NewIdIsOneMoreThanTheLargest)
{
    for (int i = 1; i <= 5; ++i)
        ASSERT_EQ(store->addSite(), i);
    // Gaps are not filled: with 1, 2 and 5 left the next id is 6. After 6 is deleted the largest
    // is 5 again, so 6 is given out a second time.
    store->deleteSite(3);
    store->deleteSite(4);
    EXPECT_EQ(store->addSite(), 6);
    store->deleteSite(6);
    EXPECT_EQ(store->addSite(), 6);
    EXPECT_EQ(sorted(idsOf(store->sites())), (QList<int>{1, 2, 5, 6}));
}

TEST_F(SitesTest, AddSiteRefusesAnIdBeyondTheLimit)
{
    store->addSite();
    // Moves the site to just below the limit instead of adding thousands; the next id is then the
    // last one allowed.
    store->connection().run(u"update sites set idSite = ? where idSite = 1"_s, {m::maxId - 1});
    EXPECT_EQ(store->addSite(), m::maxId);
    try {
        store->addSite();
        FAIL() << "addSite gave an id beyond " << m::maxId;
    } catch (const StoreError &error) {
        EXPECT_EQ(error.kind(), StoreError::Kind::Limit);
    }
    // The refused call must not leave a row behind.
    EXPECT_EQ(sorted(idsOf(store->sites())), (QList<int>{m::maxId - 1, m::maxId}));
}

TEST_F(SitesTest, UpdateSitesSavesTheEditorFieldsAndKeepsTheRest)
{
    store->addSite();
    store->addSite();
    // Sets the check time, status, success count and reference, which updateSites has no
    // parameters for, so that the save below can be seen to keep them.
    setLastChecked(1, u"2026-03-10 09:59:07"_s);
    store->setStatus(1, true);
    store->updateStatusCounter(1, true);
    store->updateContentCompare(1, u"reference page"_s);

    store->updateSites(1, u"https://example.com/status"_s, u"post"_s, false, 3, true,
        u"ops@example.com"_s, u"admin"_s, u"pw"_s);

    const QStringList expected{u"1"_s, u"https://example.com/status"_s, u"post"_s, u"False"_s,
        u"3"_s, general("2026-03-10 09:59:07"), u"True"_s, u"ops@example.com"_s, u"admin"_s,
        u"pw"_s, u"True"_s, u"1"_s, u"0"_s};
    // The saved fields have their new values, with "post" kept in lower case, while check time,
    // status True and counters 1 and 0 are the earlier ones.
    EXPECT_EQ(siteRow(store->getArraySites(1), 1), expected);
    EXPECT_EQ(store->getContentCompare(1), u"reference page"_s);
    // The displayed text converts back to the same UTC moment, including the 7 seconds.
    EXPECT_EQ(timestamp::fromGeneralText(store->getArraySites(1)(LastChecked, 1)),
        utcAt(u"2026-03-10 09:59:07"_s));
    // The second site still has its defaults, so the save reached the addressed row and no other.
    EXPECT_EQ(siteRow(store->getArraySites(2), 1)[Url - 1], u"http://localhost"_s);
    EXPECT_EQ(siteRow(store->getArraySites(2), 1)[Active - 1], u"True"_s);

    reopen();
    EXPECT_EQ(siteRow(store->getArraySites(1), 1), expected);
}

using SiteTextTest = StoreTestWithParam<NamedText>;

TEST_P(SiteTextTest, TextColumnsKeepTheTextUnchanged)
{
    const QString text = GetParam().text;
    store->addSite();
    store->updateSites(1, text, text, true, 10, true, text, text, text);
    store->updateContentCompare(1, text);

    // Both ways of reading the site must give the same text, and getMinWaitTime below has to
    // answer it as the address too.
    for (const TextArray &sites : {store->getArraySites(1), store->getArraySitesActiveTrue(1)}) {
        ASSERT_EQ(sites.rowBound(), 1);
        for (int column : {Url, Method, Email, SUserName, SPassWord})
            EXPECT_EQ(sites(column, 1), text) << "column " << column;
    }
    EXPECT_EQ(store->getContentCompare(1), text);
    EXPECT_EQ(store->getMinWaitTime()[2].toString(), text);
    EXPECT_EQ(idsOf(store->getArraySites(0)), QList<int>{1});
}

INSTANTIATE_TEST_SUITE_P(AwkwardTexts, SiteTextTest, ::testing::ValuesIn(awkwardTexts()));

// secondsLeft is the interval in seconds less the exact time since the last check, while due
// follows minute boundaries. The two can disagree, so a case holds both.
struct DueCase
{
    const char *lastChecked;
    qint16 interval;
    const char *now;
    bool due;
    qint64 secondsLeft;
};

void PrintTo(const DueCase &c, std::ostream *os)
{
    *os << "checked " << c.lastChecked << " every " << c.interval << " min, now " << c.now;
}

class DueTest : public StoreTest, public ::testing::WithParamInterface<DueCase>
{
};

TEST_P(DueTest, SiteFallsDueByMinuteBoundaries)
{
    const DueCase c = GetParam();
    store->addSite();
    store->updateSites(1, u"http://due.example"_s, u"GET"_s, true, c.interval, false, QString(),
        QString(), QString());
    setLastChecked(1, QString::fromLatin1(c.lastChecked));
    setNow(QString::fromLatin1(c.now));

    // The argument 0 asks for the active sites that are due; 1 asks for the active ones, due or
    // not.
    EXPECT_EQ(idsOf(store->getArraySitesActiveTrue(0)), c.due ? QList<int>{1} : QList<int>{});
    EXPECT_EQ(idsOf(store->getArraySitesActiveTrue(1)), QList<int>{1});
    const QVariantList next = store->getMinWaitTime();
    ASSERT_EQ(next.size(), 5);
    EXPECT_EQ(next[1].toInt(), 1);
    EXPECT_EQ(next[2].toString(), u"http://due.example"_s);
    EXPECT_EQ(next[3].toLongLong(), c.interval * 60);
    EXPECT_EQ(next[4].toLongLong(), c.secondsLeft);
}

// Due counts the full minutes the clock has passed, not elapsed seconds. From 10:00:30 with 5
// minutes, 10:04:59 has passed four boundaries and is not due with 300 - 269 = 31 seconds left;
// 10:05:00 has passed five and is due with 30 left. From 10:00:59 with 1 minute, one second is
// enough, but from 10:00:00 to 10:00:59 no boundary is passed. The last cases cross midnight and
// the end of February.
INSTANTIATE_TEST_SUITE_P(Boundaries, DueTest,
    ::testing::Values(DueCase{"2026-03-10 10:00:30", 5, "2026-03-10 10:04:59", false, 31},
        DueCase{"2026-03-10 10:00:30", 5, "2026-03-10 10:05:00", true, 30},
        DueCase{"2026-03-10 10:00:30", 5, "2026-03-10 10:05:30", true, 0},
        DueCase{"2026-03-10 10:00:30", 5, "2026-03-10 10:06:10", true, -40},
        DueCase{"2026-03-10 10:00:30", 10, "2026-03-10 10:00:30", false, 600},
        DueCase{"2026-03-10 10:00:59", 1, "2026-03-10 10:00:59", false, 60},
        DueCase{"2026-03-10 10:00:59", 1, "2026-03-10 10:01:00", true, 59},
        DueCase{"2026-03-10 10:00:00", 1, "2026-03-10 10:00:59", false, 1},
        DueCase{"2026-03-10 23:59:30", 1, "2026-03-11 00:00:00", true, 30},
        DueCase{"2026-02-28 23:00:00", 120, "2026-03-01 00:59:59", false, 1},
        DueCase{"2026-02-28 23:00:00", 120, "2026-03-01 01:00:00", true, 0}));

TEST_F(SitesTest, ActiveListsComeInIdOrderAndLeaveOutInactiveSites)
{
    for (int i = 0; i < 4; ++i)
        store->addSite();
    // Table order 9, 2, 3, 4 differs from id order.
    store->connection().run(u"update sites set idSite = 9 where idSite = 1"_s);
    // This site is overdue by its default check time, so only its inactive flag can keep it out of
    // the active lists.
    saveSite(3, u"http://off.example"_s, false, 10);
    setLastChecked(2, u"2026-03-10 10:00:00"_s); // interval 10: not due at 10:00:30

    // Compared without sorting, since the active lists promise id order; getArraySites does not,
    // so its answers are sorted first.
    EXPECT_EQ(idsOf(store->getArraySitesActiveTrue(1)), (QList<int>{2, 4, 9}));
    EXPECT_EQ(idsOf(store->getArraySitesActiveTrue(0)), (QList<int>{4, 9}));
    EXPECT_EQ(sorted(idsOf(store->getArraySites(0))), (QList<int>{2, 3, 4, 9}));
    // A negative id asks for the whole table, just as 0 does.
    EXPECT_EQ(sorted(idsOf(store->getArraySites(-1))), (QList<int>{2, 3, 4, 9}));
    EXPECT_EQ(idsOf(store->getArraySites(3)), QList<int>{3});
}

TEST_F(SitesTest, MinWaitTimeAnswersTheActiveSiteDueSoonest)
{
    for (int i = 0; i < 3; ++i)
        store->addSite();
    // At 10:02:00 both active sites were checked 90 seconds ago: site 1 has 600 - 90 = 510 seconds
    // left and site 2 has 120 - 90 = 30, so site 2 is answered. Site 3 would be furthest overdue
    // but is inactive.
    saveSite(1, u"http://one.example"_s, true, 10);
    saveSite(2, u"http://two.example"_s, true, 2);
    saveSite(3, u"http://off.example"_s, false, 1);
    setLastChecked(1, u"2026-03-10 10:00:30"_s);
    setLastChecked(2, u"2026-03-10 10:00:30"_s);
    setLastChecked(3, u"2026-03-10 09:00:00"_s);
    setNow(u"2026-03-10 10:02:00"_s);

    QVariantList next = store->getMinWaitTime();
    ASSERT_EQ(next.size(), 5);
    EXPECT_EQ(next[1].toInt(), 2);
    EXPECT_EQ(next[2].toString(), u"http://two.example"_s);
    EXPECT_EQ(next[3].toLongLong(), 120);
    EXPECT_EQ(next[4].toLongLong(), 30);
    // Two minute boundaries have passed for site 2, so it is due with 30 seconds still left.
    EXPECT_EQ(idsOf(store->getArraySitesActiveTrue(0)), QList<int>{2});

    // With no active site left the answer falls back to its empty form, although the rows still
    // exist.
    saveSite(1, u"http://one.example"_s, false, 10);
    saveSite(2, u"http://two.example"_s, false, 2);
    expectNoSiteDue(store->getMinWaitTime());
}

TEST_F(SitesTest, ActiveAndStatusFlags)
{
    store->addSite();
    store->addSite();
    EXPECT_TRUE(store->getActive(1));
    EXPECT_FALSE(store->getStatus(1));

    EXPECT_TRUE(store->setStatus(1, true));
    EXPECT_TRUE(store->getStatus(1));
    EXPECT_FALSE(store->getStatus(2));
    EXPECT_EQ(store->getArraySites(1)(Status, 1), u"True"_s);
    // The returned true reports that the write succeeded, not the new status, which is false here.
    EXPECT_TRUE(store->setStatus(1, false));
    EXPECT_FALSE(store->getStatus(1));

    saveSite(2, u"http://off.example"_s, false, 10);
    EXPECT_FALSE(store->getActive(2));
    EXPECT_TRUE(store->getActive(1));
    // A site that does not exist answers false, so these calls cannot tell a missing site from an
    // inactive or down one.
    EXPECT_FALSE(store->getActive(99));
    EXPECT_FALSE(store->getStatus(99));
}

TEST_F(SitesTest, CountersCountAndClear)
{
    for (int i = 0; i < 3; ++i)
        store->addSite();
    // Gives a site the id 0, to show that clearCounters(0) means that one site, unlike
    // getArraySites(0), which means the whole table.
    store->connection().run(u"update sites set idSite = 0 where idSite = 3"_s);
    for (qint16 id : {0, 1, 2}) {
        for (int i = 0; i < 3; ++i)
            store->updateStatusCounter(id, true);
        for (int i = 0; i < 2; ++i)
            store->updateStatusCounter(id, false);
    }
    // One more success makes the two sites' counts differ, 3 and 2 against 4 and 2, so a mix-up
    // between them would show.
    store->updateStatusCounter(2, true);
    EXPECT_EQ(counters(1), std::make_pair(u"3"_s, u"2"_s));
    EXPECT_EQ(counters(2), std::make_pair(u"4"_s, u"2"_s));

    EXPECT_TRUE(store->clearCounters(0));
    // Read with SQL because counters(0) would get the whole table and report whichever site is in
    // row 1.
    EXPECT_EQ(rows(u"select success, failure from sites where idSite = 0"_s),
        (QList<QVariantList>{{0, 0}}));
    EXPECT_EQ(counters(1), std::make_pair(u"3"_s, u"2"_s));

    EXPECT_TRUE(store->clearCounters(2));
    EXPECT_EQ(counters(2), std::make_pair(u"0"_s, u"0"_s));
    EXPECT_EQ(counters(1), std::make_pair(u"3"_s, u"2"_s));

    // Raises site 0's counter again, so that the clearing with -1, which covers the whole table,
    // has something to reset there too.
    store->updateStatusCounter(0, true);
    EXPECT_TRUE(store->clearCounters(-1));
    EXPECT_EQ(counters(1), std::make_pair(u"0"_s, u"0"_s));
    EXPECT_EQ(rows(u"select success, failure from sites where idSite = 0"_s),
        (QList<QVariantList>{{0, 0}}));
}

TEST_F(SitesTest, CountersStopAtTheLimit)
{
    store->addSite();
    // One below the limit for success and at the limit for failure. The first success reaches
    // 32767, and further counts leave both values there without an error or a wrap to a negative
    // number.
    store->connection().run(u"update sites set success = ?, failure = ? where idSite = 1"_s,
        {m::maxCount - 1, m::maxCount});
    store->updateStatusCounter(1, true);
    EXPECT_EQ(counters(1), std::make_pair(u"32767"_s, u"32767"_s));
    EXPECT_NO_THROW(store->updateStatusCounter(1, true));
    EXPECT_NO_THROW(store->updateStatusCounter(1, false));
    EXPECT_EQ(counters(1), std::make_pair(u"32767"_s, u"32767"_s));
}

// Counting for an unknown id is quietly ignored; the update must not turn into an insert.
TEST_F(SitesTest, CounterOfAMissingSiteAddsNoRow)
{
    EXPECT_NO_THROW(store->updateStatusCounter(4, true));
    EXPECT_EQ(store->getArraySites(0).rowBound(), 0);
}

TEST_F(SitesTest, ContentCompareHoldsAWholePage)
{
    store->addSite();
    store->addSite();
    QString page = u"<html><body>\r\n"_s;
    // The 20000 lines make a page of more than 900,000 characters, so a column or buffer limit
    // would cut it. Quotes and bars are in each line.
    for (int i = 0; i < 20000; ++i)
        page += u"<p class='row'>It's line %1 | \"quoted\"</p>\r\n"_s.arg(i);
    page += u"</body></html>"_s;

    store->updateContentCompare(1, page);
    EXPECT_EQ(store->getContentCompare(1), page);
    EXPECT_EQ(store->getContentCompare(2), QString());
    // Storing an empty text removes the reference, which puts the site back to having none.
    store->updateContentCompare(1, QString());
    EXPECT_EQ(store->getContentCompare(1), QString());
}

TEST_F(SitesTest, DeleteSiteRemovesItsVariablesAndKeepsItsLog)
{
    store->addSite();
    store->addSite();
    store->addPostVars(1, u"a"_s, u"1"_s);
    store->addPostVars(1, u"b"_s, u"2"_s);
    store->addPostVars(2, u"c"_s, u"3"_s);
    store->writeLog(1, u"http://localhost"_s, false, 404, u"Not Found"_s, u"gone"_s);
    store->writeLog(1, u"http://localhost"_s, true, 0, QString(), QString());

    // The site's form variables go with it, those of site 2 stay, and its two log rows are kept as
    // history.
    store->deleteSite(1);

    EXPECT_EQ(idsOf(store->sites()), QList<int>{2});
    EXPECT_EQ(scalar(u"select count(*) from postVars where idSite = 1"_s).toInt(), 0);
    EXPECT_EQ(store->postVars(2).size(), 1);
    EXPECT_EQ(scalar(u"select count(*) from log where idSite = 1"_s).toInt(), 2);
}

// Restores the working directory when a case ends.
struct WorkingDirectoryGuard
{
    // Remembered when the guard is created, so the guard has to exist before the directory is
    // changed.
    QString previous = QDir::currentPath();
    ~WorkingDirectoryGuard() { QDir::setCurrent(previous); }
};

TEST_F(SitesTest, StoreUsesItsProgramDirectoryWhateverTheWorkingDirectory)
{
    TempProgramDir programDir;
    TempProgramDir workingDir;
    // Declared after workingDir and so destroyed before it: the process has left that directory
    // again by the time its object goes away.
    WorkingDirectoryGuard guard;
    ASSERT_TRUE(QDir::setCurrent(workingDir.path()));

    {
        // The inner block ends this store before the next one opens the same directory, so the
        // site can only come from the file.
        m other(programDir.path(), PasswordProtector(key), clock);
        other.addSite();
    }
    m again(programDir.path(), PasswordProtector(key), clock);
    EXPECT_EQ(idsOf(again.sites()), QList<int>{1});
    EXPECT_TRUE(QFile::exists(programDir.file(u"sentrel.db"_s)));
    EXPECT_FALSE(QFile::exists(workingDir.file(u"sentrel.db"_s)));
}

TEST_F(SitesTest, FileThatIsNoDatabaseIsRefusedAndLeftAlone)
{
    TempProgramDir other;
    QByteArray junk;
    // 200 lines of 29 bytes make 5800 bytes, well beyond SQLite's 100 byte header, so the file is
    // refused for its content and not for being too short.
    for (int i = 0; i < 200; ++i)
        junk += "This file is not a database.\n";
    QFile file(other.file(u"sentrel.db"_s));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(junk);
    // Closed first so that the bytes are written out before the store tries to open the file.
    file.close();

    EXPECT_THROW(m(other.path(), PasswordProtector(key), clock), StoreError);

    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The refusal must not empty, replace or repair the file: the bytes have to be the ones
    // written above.
    EXPECT_EQ(file.readAll(), junk);
}

} // namespace
} // namespace sentrel::test
