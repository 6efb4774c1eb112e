// A site's past reference texts: kept as another replaces them, ten at most,
// and one made the reference again.
#include "store/store.h"
#include "support/store_fixture.h"

using namespace Qt::Literals::StringLiterals;

namespace sentrel::test {
namespace {

class PageVersionsTest : public StoreTest
{
protected:
    // The site's versions' texts, newest first.
    QStringList versionTexts(qint16 idSite)
    {
        QStringList texts;
        for (const PageVersion &version : store->pageVersions(idSite))
            texts << store->pageVersionContent(idSite, version.id).value_or(u"(none)"_s);
        return texts;
    }
};

// The first page, Accept This Page and the content dialog's OK replace the
// reference through the store; what they replace is kept, with the time.
TEST_F(PageVersionsTest, AReplacedReferenceIsKeptWithTheTimeOfItsReplacement)
{
    const qint16 id = store->addSite();
    store->testSite(id, u"first page"_s, 0, QString());
    EXPECT_TRUE(store->pageVersions(id).isEmpty()) << "the first page replaced nothing";

    setNow(u"2026-03-11 08:15:00"_s);
    store->updateContentCompare(id, u"second page"_s);
    store->updateContentCompare(id, u"second page"_s); // the same text: nothing replaced
    const QList<PageVersion> versions = store->pageVersions(id);
    ASSERT_EQ(versions.size(), 1);
    EXPECT_EQ(versions[0].at, utcAt(u"2026-03-11 08:15:00"_s));
    EXPECT_EQ(versionTexts(id), QStringList{u"first page"_s});
    EXPECT_EQ(store->pageVersionContent(store->addSite(), versions[0].id), std::nullopt)
        << "a version belongs to its own site";
}

// A failure text that an older program stored as the reference is kept too
// when the first page that arrives replaces it.
TEST_F(PageVersionsTest, TheFirstPageKeepsTheFailureTextItReplaces)
{
    const qint16 id = store->addSite();
    store->connection().run(
        u"insert into sitePages (idSite, content_compare) values (?, '11:Connection refused')"_s,
        {id});
    store->testSite(id, u"the page"_s, 0, QString());
    EXPECT_EQ(store->getContentCompare(id), u"the page"_s);
    EXPECT_EQ(versionTexts(id), QStringList{u"11:Connection refused"_s});
}

TEST_F(PageVersionsTest, ASiteKeepsItsTenNewestVersions)
{
    const qint16 id = store->addSite();
    const qint16 other = store->addSite();
    store->updateContentCompare(other, u"other 1"_s);
    store->updateContentCompare(other, u"other 2"_s);
    for (int n = 0; n <= 12; ++n)
        store->updateContentCompare(id, u"page %1"_s.arg(n));

    QStringList expected;
    for (int n = 11; n >= 2; --n)
        expected << u"page %1"_s.arg(n);
    EXPECT_EQ(versionTexts(id), expected);
    EXPECT_EQ(versionTexts(other), QStringList{u"other 1"_s});

    store->deleteSite(id);
    EXPECT_TRUE(store->pageVersions(id).isEmpty());
}

// An older version becomes the reference again; the reference it replaces is
// kept, and the version, now the reference, is listed no more.
TEST_F(PageVersionsTest, AnOlderVersionBecomesTheReferenceAgain)
{
    const qint16 id = store->addSite();
    for (const QString &text : {u"version A"_s, u"version B"_s, u"version C"_s})
        store->updateContentCompare(id, text);
    const QList<PageVersion> before = store->pageVersions(id);
    ASSERT_EQ(versionTexts(id), (QStringList{u"version B"_s, u"version A"_s}));

    ASSERT_TRUE(store->restorePageVersion(id, before[1].id));

    EXPECT_EQ(store->getContentCompare(id), u"version A"_s);
    EXPECT_EQ(versionTexts(id), (QStringList{u"version C"_s, u"version B"_s}));
    EXPECT_FALSE(store->restorePageVersion(id, before[1].id)) << "it is a version no more";
    EXPECT_EQ(store->getContentCompare(id), u"version A"_s);
}

} // namespace
} // namespace sentrel::test
