/*
 * Checks how the store judges a fetched text and records the outcome. testSite compares the text
 * with the site's stored reference, answers whether the site is up, and updates the latest text,
 * the check time and the log. The first real page becomes the reference, while a failure text does
 * not. The last two tests take the same path in steps: judgeSite gives an open result, recordCheck
 * writes it, and commit makes it visible to other connections.
 */
#include "store/store.h"
#include "support/store_fixture.h"

using namespace Qt::Literals::StringLiterals;

namespace sentrel::test {
namespace {

// Filled by position in logRows, so the members have to stay in the order of the columns selected
// there.
struct LogRow
{
    qint16 idSite = 0;
    QString url;
    bool status = false;
    qint32 errCode = 0;
    QString errDescription;
    QString content;
    QString dateStamp;
};

class SiteTestTest : public StoreTest
{
protected:
    // Creates the row with its defaults and then gives it an address. The tests hand the page
    // texts to testSite themselves, so the address matters only as stored text.
    qint16 addSite(const QString &url = u"http://127.0.0.1:1/page"_s)
    {
        const qint16 id = store->addSite();
        store->updateSites(id, url, u"GET"_s, true, 10, false, QString(), QString(), QString());
        return id;
    }

    // The column name is joined into the statement because SQL parameters stand for values, not
    // names; pass fixed names only. The left join still answers a row when the site has no page
    // texts yet, with NULL for them.
    QVariant field(qint16 idSite, const QString &column)
    {
        // The page texts are in their own table, beside the site's row.
        return scalar(u"select "_s + column
                + u" from sites left join sitePages using (idSite) where idSite = ?"_s,
            {idSite});
    }

    QList<LogRow> logRows()
    {
        QList<LogRow> result;
        // Ordered by rowid, the order of insertion, because several checks in one test can carry
        // the same dateStamp when the clock is not moved.
        for (const QVariantList &row : rows(u"select idSite, url, status, errCode, errDescription,"
                                            " content, dateStamp from log order by rowid"_s)) {
            result.append({static_cast<qint16>(row[0].toInt()), row[1].toString(), row[2].toBool(),
                row[3].toInt(), row[4].toString(), row[5].toString(), row[6].toString()});
        }
        return result;
    }
};

// Pages, among them one that begins like a failure text and one with
// characters beyond the basic plane (two UTF-16 units each), and texts that
// only survive when they are bound as data.
QList<NamedText> firstTexts()
{
    // The second page starts with "11:" as the failure texts further down do, but it arrives with
    // error code 0 and no description and has to be taken as a page.
    QList<NamedText> texts{
        {"Page", u"<html><body>Welcome</body></html>\r\n"_s},
        {"PageBeginningWith11", u"11:30 Meeting\r\n<p>Room 4</p>\r\n"_s},
        {"BeyondTheBasicPlane",
            u"<p>Rated \U0001F600 by \U00020BB7 readers, in the order their votes came in</p>\r\n"_s},
    };
    texts += awkwardTexts();
    return texts;
}

class FirstTextTest : public SiteTestTest, public ::testing::WithParamInterface<NamedText>
{
};

TEST_P(FirstTextTest, BecomesTheReferenceAndOnlyItCountsAsUp)
{
    const QString text = GetParam().text;
    const qint16 id = addSite();

    // With no reference stored yet, the text itself becomes the reference and the check counts as
    // up.
    EXPECT_TRUE(store->testSite(id, text, 0, QString()));
    EXPECT_EQ(store->getContentCompare(id), text);
    EXPECT_EQ(field(id, u"content_runtime"_s).toString(), text);

    EXPECT_TRUE(store->testSite(id, text, 0, QString()));
    // A single added character is enough to make the site down. The reference keeps the old text,
    // while content_runtime takes the latest one.
    const QString changed = text + u"'"_s;
    EXPECT_FALSE(store->testSite(id, changed, 0, QString()));
    EXPECT_EQ(store->getContentCompare(id), text);
    EXPECT_EQ(field(id, u"content_runtime"_s).toString(), changed);

    const QList<LogRow> log = logRows();
    ASSERT_EQ(log.size(), 3);
    EXPECT_TRUE(log[0].status);
    EXPECT_TRUE(log[1].status);
    EXPECT_FALSE(log[2].status);
    EXPECT_EQ(log[2].content, changed);
}

// The case's name becomes part of the test's name, so GoogleTest requires it to be unique and made
// of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Texts, FirstTextTest, ::testing::ValuesIn(firstTexts()),
    [](const auto &info) { return std::string(info.param.name); });

// One failed request as testSite receives it: the text in place of a page, the error code and its
// description.
struct FailureCase
{
    const char *name;
    QString content;
    qint32 errCode;
    QString errDescription;
};

void PrintTo(const FailureCase &c, std::ostream *os)
{
    *os << c.name;
}

// What the check pass hands over when a request got no page.
const QList<FailureCase> failures{
    {"Refused", u"11:Connection refused"_s, 1, u"Connection refused"_s},
    {"TimedOut", u"11:The request timed out after 30 seconds"_s, 4,
        u"The request timed out after 30 seconds"_s},
    {"ReadingFailed", u"ERROR"_s, 0, u"std::bad_alloc"_s},
};

class FailureTest : public SiteTestTest, public ::testing::WithParamInterface<FailureCase>
{
};

// The ReadingFailed case has error code 0, so a zero code alone does not make a text a page; the
// same verdicts are expected there as for the other two.
TEST_P(FailureTest, IsDownAndNeverBecomesTheReference)
{
    const FailureCase c = GetParam();
    const qint16 id = addSite();
    const QString page = u"<p>at last a page</p>"_s;

    EXPECT_FALSE(store->testSite(id, c.content, c.errCode, c.errDescription));
    // The repetition matters: had the first failure been kept as the reference, the same text
    // would now match it and count as up.
    EXPECT_FALSE(store->testSite(id, c.content, c.errCode, c.errDescription));
    EXPECT_EQ(store->getContentCompare(id), QString());
    EXPECT_EQ(field(id, u"content_runtime"_s).toString(), c.content);

    // The first page after the failures still becomes the reference, as it would on a new site.
    EXPECT_TRUE(store->testSite(id, page, 0, QString()));
    EXPECT_EQ(store->getContentCompare(id), page);
    // A failure with a reference in place is down and leaves that reference alone.
    EXPECT_FALSE(store->testSite(id, c.content, c.errCode, c.errDescription));
    EXPECT_EQ(store->getContentCompare(id), page);

    const QList<LogRow> log = logRows();
    // Four checks, four rows: 0 and 1 are the early failures, 2 is the page and 3 is the late
    // failure.
    ASSERT_EQ(log.size(), 4);
    EXPECT_FALSE(log[0].status);
    EXPECT_EQ(log[0].errCode, c.errCode);
    EXPECT_EQ(log[0].errDescription, c.errDescription);
    EXPECT_EQ(log[0].content, c.content);
    EXPECT_TRUE(log[2].status);
    EXPECT_FALSE(log[3].status);
}

INSTANTIATE_TEST_SUITE_P(Failures, FailureTest, ::testing::ValuesIn(failures),
    [](const auto &info) { return std::string(info.param.name); });

class StoredFailureReferenceTest : public SiteTestTest,
                                   public ::testing::WithParamInterface<FailureCase>
{
};

// An older database may hold a failure text as a site's reference: the next
// page that arrives takes its place.
TEST_P(StoredFailureReferenceTest, IsReplacedByTheNextPage)
{
    const FailureCase c = GetParam();
    const qint16 id = addSite();
    // Writes the failure text directly as the reference, since testSite would not store it there.
    store->updateContentCompare(id, c.content);

    // The text equals the reference and is still down, so being a failure outweighs a match.
    EXPECT_FALSE(store->testSite(id, c.content, c.errCode, c.errDescription));
    EXPECT_EQ(store->getContentCompare(id), c.content);

    EXPECT_TRUE(store->testSite(id, u"<p>the page</p>"_s, 0, QString()));
    EXPECT_EQ(store->getContentCompare(id), u"<p>the page</p>"_s);
    // Only one page takes the failure text's place; from then on a different page is compared with
    // it and is down.
    EXPECT_FALSE(store->testSite(id, u"<p>another page</p>"_s, 0, QString()));
    EXPECT_EQ(store->getContentCompare(id), u"<p>the page</p>"_s);
}

INSTANTIATE_TEST_SUITE_P(Failures, StoredFailureReferenceTest, ::testing::ValuesIn(failures),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(SiteTestTest, EmptyPagesAreUpUntilTheFirstRealPageBecomesTheReference)
{
    const qint16 id = addSite();

    // An empty page matches the empty reference and is up, and the reference stays empty. The site
    // therefore remains open to taking its first real page.
    EXPECT_TRUE(store->testSite(id, QString(), 0, QString()));
    EXPECT_TRUE(store->testSite(id, QString(), 0, QString()));
    EXPECT_EQ(store->getContentCompare(id), QString());

    EXPECT_TRUE(store->testSite(id, u"<p>now there is a page</p>"_s, 0, QString()));
    EXPECT_EQ(store->getContentCompare(id), u"<p>now there is a page</p>"_s);
    // Once a reference exists, an empty page is a difference like others.
    EXPECT_FALSE(store->testSite(id, QString(), 0, QString()));
}

struct DifferenceCase
{
    const char *name;
    QString page;
};

void PrintTo(const DifferenceCase &c, std::ostream *os)
{
    *os << c.name;
}

// Holds capitals, a blank between words and CRLF line ends, so that each variant below can differ
// from it in one respect.
const QString reference = u"<p>Hello World</p>\r\n<p>Second line</p>\r\n"_s;

class DifferenceTest : public SiteTestTest, public ::testing::WithParamInterface<DifferenceCase>
{
};

// The comparison is exact: letter case, blanks, tabs and line ends count, and nothing is
// normalised first.
TEST_P(DifferenceTest, IsDownAndTheLogKeepsThePage)
{
    const QString page = GetParam().page;
    const qint16 id = addSite();
    // Setting the reference directly saves a first check, so the log holds one row, that of the
    // check under test.
    store->updateContentCompare(id, reference);

    EXPECT_FALSE(store->testSite(id, page, 0, QString()));

    EXPECT_EQ(store->getContentCompare(id), reference);
    EXPECT_EQ(field(id, u"content_runtime"_s).toString(), page);
    const QList<LogRow> log = logRows();
    ASSERT_EQ(log.size(), 1);
    EXPECT_FALSE(log[0].status);
    EXPECT_EQ(log[0].content, page);
}

INSTANTIATE_TEST_SUITE_P(Pages, DifferenceTest,
    ::testing::Values(
        DifferenceCase{"LetterCase", u"<p>hello world</p>\r\n<p>Second line</p>\r\n"_s},
        DifferenceCase{"TrailingBlank", reference + u" "_s},
        DifferenceCase{"BlankBeforeLineEnd", u"<p>Hello World</p> \r\n<p>Second line</p>\r\n"_s},
        DifferenceCase{"UnixLineEnds", u"<p>Hello World</p>\n<p>Second line</p>\n"_s},
        DifferenceCase{"NoFinalLineEnd", u"<p>Hello World</p>\r\n<p>Second line</p>"_s},
        DifferenceCase{"TabForBlank", u"<p>Hello\tWorld</p>\r\n<p>Second line</p>\r\n"_s}),
    [](const auto &info) { return std::string(info.param.name); });

// A matching page would repeat the reference, so its log row has empty content; content_runtime
// still receives the page. The quote in the address must reach the log unchanged.
TEST_F(SiteTestTest, AnUpCheckIsLoggedWithoutThePage)
{
    const qint16 id = addSite(u"http://127.0.0.1:1/it's"_s);
    store->updateContentCompare(id, reference);

    EXPECT_TRUE(store->testSite(id, reference, 0, QString()));

    const QList<LogRow> log = logRows();
    ASSERT_EQ(log.size(), 1);
    EXPECT_EQ(log[0].idSite, id);
    EXPECT_EQ(log[0].url, u"http://127.0.0.1:1/it's"_s);
    EXPECT_TRUE(log[0].status);
    EXPECT_EQ(log[0].content, QString());
    EXPECT_EQ(field(id, u"content_runtime"_s).toString(), reference);
}

// Code and description go into the log as given, and the failure text is kept as content because
// the check is down.
TEST_F(SiteTestTest, AFailedTransferIsLoggedWithItsCodeAndText)
{
    const qint16 id = addSite();
    store->updateContentCompare(id, reference);

    EXPECT_FALSE(store->testSite(id, u"11:Connection refused"_s, 1, u"Connection refused"_s));

    const QList<LogRow> log = logRows();
    ASSERT_EQ(log.size(), 1);
    EXPECT_FALSE(log[0].status);
    EXPECT_EQ(log[0].errCode, 1);
    EXPECT_EQ(log[0].errDescription, u"Connection refused"_s);
    EXPECT_EQ(log[0].content, u"11:Connection refused"_s);
}

// A site that is not stored has no reference to differ from and none is kept for it, so two
// different texts both count as up. Each check is logged under the given id with an empty address,
// and no site row is created.
TEST_F(SiteTestTest, ASiteNotInTheStoreIsUpAndLoggedWithoutUrl)
{
    const qint16 id = addSite();
    store->updateContentCompare(id, reference);
    const qint16 missing = 999;

    EXPECT_TRUE(store->testSite(missing, u"anything"_s, 0, QString()));
    EXPECT_TRUE(store->testSite(missing, u"something else"_s, 0, QString()));

    EXPECT_EQ(scalar(u"select count(*) from sites"_s).toInt(), 1);
    EXPECT_EQ(store->getContentCompare(id), reference);
    const QList<LogRow> log = logRows();
    ASSERT_EQ(log.size(), 2);
    EXPECT_EQ(log[0].idSite, missing);
    EXPECT_EQ(log[0].url, QString());
    EXPECT_TRUE(log[0].status);
}

TEST_F(SiteTestTest, StampsTheCheckWithTheClock)
{
    const qint16 id = addSite();
    setNow(u"2026-04-01 08:15:42"_s);

    store->testSite(id, u"page"_s, 0, QString());

    EXPECT_EQ(field(id, u"lastChecked"_s).toString(), u"2026-04-01 08:15:42"_s);
    const QList<LogRow> log = logRows();
    ASSERT_EQ(log.size(), 1);
    EXPECT_EQ(log[0].dateStamp, u"2026-04-01 08:15:42"_s);

    // The second text differs from the first, so this check is down; lastChecked moves forward all
    // the same.
    setNow(u"2026-04-01 08:25:00"_s);
    store->testSite(id, u"other page"_s, 0, QString());
    EXPECT_EQ(field(id, u"lastChecked"_s).toString(), u"2026-04-01 08:25:00"_s);
}

TEST_F(SiteTestTest, WithLoggingOffTheCheckIsStillJudgedAndStamped)
{
    const qint16 id = addSite();
    store->updateContentCompare(id, reference);
    // Switches off the log row alone: the verdict, the latest text and the check time are expected
    // as before.
    store->setControl(u"clogs"_s, false);
    setNow(u"2026-04-01 09:00:00"_s);

    EXPECT_FALSE(store->testSite(id, u"changed"_s, 0, QString()));

    EXPECT_TRUE(logRows().isEmpty());
    EXPECT_EQ(field(id, u"content_runtime"_s).toString(), u"changed"_s);
    EXPECT_EQ(field(id, u"lastChecked"_s).toString(), u"2026-04-01 09:00:00"_s);
}

// A check's result goes whole into the store: judged with its commit open,
// recorded in that commit, and on disk only once it is committed.
TEST_F(SiteTestTest, AJudgedResultIsOnDiskOnlyOnceItIsCommitted)
{
    const qint16 id = addSite();
    store->updateContentCompare(id, reference);
    setNow(u"2026-04-01 09:00:00"_s);
    SqliteConnection other; // sees only what is committed
    other.open(store->databasePath());
    const QString checked = u"select lastChecked, content_runtime, responseMs, (select count(*)"
                            " from log where idSite = s.idSite) from sites s left join sitePages using (idSite)"
                            " where idSite = ?"_s;
    // Read through the second connection before anything is judged, as the state it must go on
    // seeing until the commit.
    const QList<QVariantList> before = rowsOf(other, checked, {id});

    // The 125 given here reappears as responseMs in the committed row below.
    JudgedResult judged = store->judgeSite(id, {u"changed"_s, 0, QString(), 200, {125, 200, {}}, {}});
    EXPECT_FALSE(judged.verdict().up);
    EXPECT_EQ(judged.result().content, u"changed"_s);
    // recordCheck answers the time it stamped, which is the clock's time in UTC.
    EXPECT_EQ(store->recordCheck(judged), utcAt(u"2026-04-01 09:00:00"_s));
    // The row is already written but its transaction is still open, so the other connection sees
    // the old state.
    EXPECT_EQ(rowsOf(other, checked, {id}), before);
    ASSERT_TRUE(judged.isOpen());

    judged.commit();

    EXPECT_FALSE(judged.isOpen());
    EXPECT_EQ(rowsOf(other, checked, {id}),
        (QList<QVariantList>{
            {u"2026-04-01 09:00:00"_s, u"changed"_s, qlonglong(125), qlonglong(1)}}));
    judged.commit(); // once only: nothing more happens
    EXPECT_EQ(logRows().size(), 1);
}

// A result that is let go before its commit leaves the file as it was, even
// after it was recorded: the page that would have become the reference too.
TEST_F(SiteTestTest, AJudgedResultLetGoUncommittedLeavesTheSiteAndTheLogAsTheyWere)
{
    const qint16 id = addSite();
    const QVariant lastChecked = field(id, u"lastChecked"_s);
    {
        // Limited to this block so that the result is destroyed without a commit; the checks after
        // the block see what that undoes.
        JudgedResult judged = store->judgeSite(id, {u"first page"_s, 0, QString(), 200, {}, {}});
        EXPECT_TRUE(judged.verdict().up);
        // A copy of the site in memory. recordCheck raises its success count to 1, and that stays
        // in the copy even though the stored count goes back to 0.
        Site site = *store->site(id);
        store->recordCheck(judged, &site, true);
        EXPECT_EQ(site.success, 1);
    }

    // The whole record is undone together: log row, new reference, latest text, check time and
    // counter.
    EXPECT_TRUE(logRows().isEmpty());
    EXPECT_EQ(store->getContentCompare(id), QString());
    EXPECT_EQ(field(id, u"content_runtime"_s).toString(), QString());
    EXPECT_EQ(field(id, u"lastChecked"_s), lastChecked);
    EXPECT_EQ(field(id, u"success"_s).toInt(), 0);
}

} // namespace
} // namespace sentrel::test
