// The site test judging by each site's stored compare rule: the columns read
// from a real database, the reference kept, and an older database without the
// columns comparing exactly as before.
#include "support/judge_case.h"
#include "store/schema.h"
#include "store/store.h"
#include "support/store_fixture.h"

using namespace Qt::Literals::StringLiterals;

namespace sentrel::test {
namespace {

// Gives the tests a store with sites that carry a chosen compare rule. The tests hand page texts
// straight to testSite(), so nothing has to answer at the site's address.
class CompareRuleStoreTest : public StoreTest
{
protected:
    qint16 addSite(const CompareRule &rule)
    {
        const qint16 id = store->addSite();
        // The saved site is read back and changed, so the fields not named here keep the values
        // that addSite() gave them.
        Site site = *store->site(id);
        site.url = u"http://127.0.0.1:1/page"_s;
        site.compare = rule;
        store->saveSite(site);
        return id;
    }
};

// The second page differs from the first in the time alone, the third in the time and the body.
// These constants must stay above storedCases, which copies them, because globals in one file are
// initialised from top to bottom.
const QString stamped = u"<p>Open</p>\nGenerated at 10:00\n"_s;
const QString restamped = u"<p>Open</p>\nGenerated at 10:07\n"_s;
const QString closed = u"<p>Closed</p>\nGenerated at 10:07\n"_s;

// An empty rule means an exact compare without trimming. In the trimming case the page has leading
// spaces, a different line ending, a doubled space and no final line break, and still counts as
// equal. The two status cases show that the page text plays no part there: the same body with 500
// is down, another body with 200 is up.
const JudgeCase storedCases[] = {
    {"ExactTimeStamp", {}, stamped, restamped, 200, false, u"content differs"_s},
    {"IgnoreTimeStamp", {CompareMode::Ignore, u"^Generated at .*$"_s, false}, stamped, restamped,
        200, true, u"the page equals the reference text outside the ignored parts"_s},
    {"IgnoreButTheBodyChanged", {CompareMode::Ignore, u"^Generated at .*$"_s, false}, stamped,
        closed, 200, false, u"content differs outside the ignored parts"_s},
    {"ContainsKeywordRemoved", {CompareMode::Contains, u"Open"_s, false}, stamped, closed, 200,
        false, u"pattern not found: Open"_s},
    {"TrimWhiteSpace", {CompareMode::Exact, QString(), true}, stamped,
        u"  <p>Open</p>\r\nGenerated at  10:00"_s, 200, true,
        u"the page equals the reference text apart from white space"_s},
    {"Status500WithTheSameBody", {CompareMode::Status, QString(), false}, stamped, stamped, 500,
        false, u"HTTP status 500"_s},
    {"StatusOkWithAnotherBody", {CompareMode::Status, QString(), false}, stamped, closed, 200, true,
        u"HTTP status 200"_s},
};

class StoredRuleTest : public CompareRuleStoreTest, public ::testing::WithParamInterface<JudgeCase>
{
};

TEST_P(StoredRuleTest, JudgesByTheSitesRuleAndKeepsTheReference)
{
    const JudgeCase &c = GetParam();
    const qint16 id = addSite(c.rule);
    // A new site has no reference yet, so this first check passes and stores its page as the
    // reference for the second.
    ASSERT_TRUE(store->testSite(id, c.reference, 0, QString(), 200).up);

    const Verdict verdict = store->testSite(id, c.page, 0, QString(), c.httpStatus);

    EXPECT_EQ(verdict.up, c.up);
    EXPECT_EQ(verdict.reason, c.reason);
    // The second page becomes the runtime content but must not replace the reference, not even
    // when the check is up with a page that differs, as in the trimming case.
    EXPECT_EQ(store->getContentCompare(id), c.reference);
    EXPECT_EQ(store->getContentRuntime(id), c.page);
    // The log stays as it was: a down check keeps the page, an up one does not.
    EXPECT_EQ(scalar(u"select content from log order by rowid desc limit 1"_s).toString(),
        c.up ? QString() : c.page);
}

INSTANTIATE_TEST_SUITE_P(Modes, StoredRuleTest, ::testing::ValuesIn(storedCases),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(CompareRuleStoreTest, TheRuleIsStoredInItsColumnsAndReadBack)
{
    // The line break in the pattern and the switched-on trim differ from the defaults, so a column
    // that was skipped or cut short would be noticed.
    const CompareRule rule{CompareMode::Contains, u"Open\n!Error"_s, true};
    const qint16 id = addSite(rule);
    EXPECT_EQ(rows(u"select compareMode, comparePattern, compareTrim from sites where idSite = ?"_s,
                  {id}),
        (QList<QVariantList>{{u"contains"_s, u"Open\n!Error"_s, 1}}));
    // The values now have to come from the file, since the store that saved them is gone.
    reopen();
    const Site site = *store->site(id);
    EXPECT_EQ(site.compare.mode, rule.mode);
    EXPECT_EQ(site.compare.pattern, rule.pattern);
    EXPECT_TRUE(site.compare.trim);

    // The older save, which does not name the rule, leaves it alone.
    store->updateSites(id, u"http://x"_s, u"GET"_s, true, 5, false, {}, {}, {});
    EXPECT_EQ(store->site(id)->compare.mode, CompareMode::Contains);
}

// Each rule's compare is made ready once and kept: a rule saved since is the
// one the next check uses.
TEST_F(CompareRuleStoreTest, AChangedRuleTakesEffectAtTheNextCheck)
{
    const CompareRule stamps{CompareMode::Ignore, u"^Generated at .*$"_s, false};
    const qint16 id = addSite(stamps);
    ASSERT_TRUE(store->testSite(id, stamped, 0, QString()));
    // The page is the same in each step, so the rule alone decides. Ignoring the stamp gives up,
    // the exact compare down, and a pattern that matches no line down again. Going back to the
    // first rule gives up once more, and the last step changes nothing but the trim flag.
    const QList<std::pair<CompareRule, bool>> steps{{stamps, true}, {{}, false},
        {{CompareMode::Ignore, u"^Nothing$"_s, false}, false}, {stamps, true},
        {{CompareMode::Ignore, u"^Generated at .*$"_s, true}, true}};
    for (const auto &[rule, up] : steps) {
        Site site = *store->site(id);
        site.compare = rule;
        store->saveSite(site);
        EXPECT_EQ(store->testSite(id, restamped, 0, QString()), up) << rule.pattern.toStdString();
    }
}

TEST_F(CompareRuleStoreTest, AFailedFetchIsDownForItsOwnReasonInEveryMode)
{
    // Status mode does not look at the page text, so it could most easily miss a failed fetch. The
    // verdict must give the fetch error as its reason, not a status of 0.
    const qint16 id = addSite({CompareMode::Status, QString(), false});
    const Verdict verdict
        = store->testSite(id, u"11:Connection refused"_s, 1, u"Connection refused"_s, 0);
    EXPECT_FALSE(verdict.up);
    EXPECT_EQ(verdict.reason, u"Connection refused"_s);
}

// A database written before the compare columns existed: the columns come
// with their defaults and every site compares exactly, as before.
TEST_F(CompareRuleStoreTest, ADatabaseWithoutTheColumnsComparesExactly)
{
    const qint16 id = addSite({});
    // Stores the reference that must outlive the rebuilt columns.
    ASSERT_TRUE(store->testSite(id, stamped, 0, QString()));
    // This reference belongs to the store that reopen() replaces, so the checks after it ask for
    // the connection again.
    SqliteConnection &connection = store->connection();
    for (const char *column : {"compareMode", "comparePattern", "compareTrim"})
        connection.execute(u"ALTER TABLE sites DROP COLUMN "_s + QLatin1String(column));
    // The version number decides which schema steps run at the next start. At 0 they start from
    // the beginning and add the dropped columns again.
    connection.execute(u"PRAGMA user_version = 0"_s);
    reopen();

    EXPECT_EQ(schema::version(store->connection()), static_cast<int>(schema::steps().size()));
    EXPECT_EQ(rows(u"select compareMode, comparePattern, compareTrim from sites"_s),
        (QList<QVariantList>{{u"exact"_s, QString(), 0}}));
    // The same page is up, so the reference survived. Another time in the page is down, and so is
    // a single added space, which shows that trimming is off by default.
    EXPECT_TRUE(store->testSite(id, stamped, 0, QString()));
    EXPECT_FALSE(store->testSite(id, restamped, 0, QString()));
    EXPECT_FALSE(store->testSite(id, stamped + u" "_s, 0, QString()));
}

} // namespace
} // namespace sentrel::test
