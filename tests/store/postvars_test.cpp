/*
 * Checks the POST variables a site carries, from storing and looking them up to the request body
 * built from them, then the percent-encoding and the Windows-1252 mapping behind that body. Most
 * store tests add sites first, because variables are added and read by site id. Stored variables
 * are read back through two accessors, both flattened to one list of pairs so that order and
 * content compare in a single expectation. The last tests renumber the ids and look at the raw
 * table, including a renumbering that fails.
 */
#include "base/windows1252.h"
#include "store/store.h"
#include "store/text_array.h"
#include "store/url_encode.h"
#include "support/store_fixture.h"

#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace sentrel::test {
namespace {

using Vars = QList<std::pair<QString, QString>>;

// The array counts from 1 and takes the column first: column 1 holds the name, column 2 the value.
// A row bound of 0 means no rows, so the loop does not run and the list is empty.
Vars varsOf(const TextArray &array)
{
    Vars vars;
    for (int r = 1; r <= array.rowBound(); ++r)
        vars.append({array(1, r), array(2, r)});
    return vars;
}

Vars varsOf(const QList<PostVar> &list)
{
    Vars vars;
    for (const PostVar &var : list)
        vars.append({var.name, var.value});
    return vars;
}

class PostVarsTest : public StoreTest
{
protected:
    PostVarsTest()
    {
        // The tests address these two sites by the literal ids 1 and 2, so both must exist before
        // a test body runs.
        store->addSite();
        store->addSite();
    }

    // Writes a row directly so that a test can choose the id and leave gaps. idSite is a QVariant
    // so that text can be stored where a number belongs.
    void insertVar(
        int idPostVars, const QVariant &idSite, const QString &pname, const QString &pvalue)
    {
        store->connection().run(
            u"insert into postVars (idPostVars, idSite, pname, pvalue) values (?, ?, ?, ?)"_s,
            {idPostVars, idSite, pname, pvalue});
    }

    QList<QVariantList> allVars()
    {
        return rows(
            u"select idPostVars, idSite, pname, pvalue from postVars order by idPostVars"_s);
    }
};

TEST_F(PostVarsTest, SiteWithoutVariablesHasAnEmptyArrayAndBody)
{
    const TextArray vars = store->getPostVars(1);
    EXPECT_EQ(vars.columnBound(), 2);
    EXPECT_EQ(vars.rowBound(), 0);
    EXPECT_EQ(store->getPostVarsAsString(1), QString());
    // An id of 0 means that no variable matched.
    EXPECT_EQ(store->getIdPostVars(1, u"q"_s, u"1"_s), 0);
}

TEST_F(PostVarsTest, VariablesBelongToTheirSite)
{
    store->addPostVars(1, u"q"_s, u"1"_s);
    store->addPostVars(2, u"x"_s, u"y"_s);
    store->addPostVars(1, u"name"_s, u"a b&c"_s);

    EXPECT_EQ(varsOf(store->getPostVars(1)), (Vars{{u"q"_s, u"1"_s}, {u"name"_s, u"a b&c"_s}}));
    EXPECT_EQ(varsOf(store->getPostVars(2)), (Vars{{u"x"_s, u"y"_s}}));
    EXPECT_EQ(store->getPostVarsAsString(1), u"q=1&name=a%20b%26c"_s);

    store->clearPostVars(1);
    EXPECT_EQ(store->getPostVars(1).rowBound(), 0);
    EXPECT_EQ(store->getPostVarsAsString(1), QString());
    EXPECT_EQ(varsOf(store->getPostVars(2)), (Vars{{u"x"_s, u"y"_s}}));
}

TEST_F(PostVarsTest, UpdateAndDeleteTouchOnlyTheirVariable)
{
    store->addPostVars(1, u"a"_s, u"1"_s);
    store->addPostVars(1, u"b"_s, u"2"_s);
    store->addPostVars(2, u"a"_s, u"1"_s);
    const qint16 idA = store->getIdPostVars(1, u"a"_s, u"1"_s);
    const qint16 idB = store->getIdPostVars(1, u"b"_s, u"2"_s);
    // Without these checks a failed lookup would pass 0 on to the update and delete below.
    ASSERT_NE(idA, 0);
    ASSERT_NE(idB, 0);
    ASSERT_NE(idA, idB);

    // The new texts hold a quote and a bar, so the update must store them as data and not as part
    // of its statement.
    store->updatePostVars(idB, u"b'"_s, u"two|2"_s);
    EXPECT_EQ(varsOf(store->postVars(1)), (Vars{{u"a"_s, u"1"_s}, {u"b'"_s, u"two|2"_s}}));
    EXPECT_EQ(store->getIdPostVars(1, u"b'"_s, u"two|2"_s), idB);

    store->deletePostVars(idA);
    EXPECT_EQ(varsOf(store->postVars(1)), (Vars{{u"b'"_s, u"two|2"_s}}));
    EXPECT_EQ(varsOf(store->postVars(2)), (Vars{{u"a"_s, u"1"_s}}));
}

TEST_F(PostVarsTest, IdIsFoundByItsSiteNameAndValue)
{
    store->addPostVars(1, u"it's"_s, u"a 'b'"_s);
    store->addPostVars(1, u"it's"_s, u"other"_s);
    store->addPostVars(2, u"it's"_s, u"a 'b'"_s);
    // Repeats the first variable exactly, so two rows match the same lookup.
    store->addPostVars(1, u"it's"_s, u"a 'b'"_s);
    // Finds the expected id independently of the store. The name is left out because all four rows
    // share it, and min() settles the duplicate: the lookup must return the lower of the two ids.
    const auto idWhere = [this](int site, const QString &value) {
        return scalar(u"select min(idPostVars) from postVars where idSite = ? and pvalue = ?"_s,
            {site, value})
            .toInt();
    };

    EXPECT_EQ(store->getIdPostVars(1, u"it's"_s, u"a 'b'"_s), idWhere(1, u"a 'b'"_s));
    EXPECT_EQ(store->getIdPostVars(1, u"it's"_s, u"other"_s), idWhere(1, u"other"_s));
    EXPECT_EQ(store->getIdPostVars(2, u"it's"_s, u"a 'b'"_s), idWhere(2, u"a 'b'"_s));
    // Near misses: the name without its quote, the value without its quotes, and a site that has
    // no variables.
    EXPECT_EQ(store->getIdPostVars(1, u"its"_s, u"a 'b'"_s), 0);
    EXPECT_EQ(store->getIdPostVars(1, u"it's"_s, u"a b"_s), 0);
    EXPECT_EQ(store->getIdPostVars(3, u"it's"_s, u"a 'b'"_s), 0);
}

using PostVarTextTest = StoreTestWithParam<NamedText>;

TEST_P(PostVarTextTest, NameAndValueKeepTheirText)
{
    const QString text = GetParam().text;
    store->addSite();
    store->addPostVars(1, text, text);
    EXPECT_EQ(varsOf(store->postVars(1)), (Vars{{text, text}}));
    const qint16 id = store->getIdPostVars(1, text, text);
    // The table holds a single row, so its id needs no condition.
    EXPECT_EQ(id, scalar(u"select idPostVars from postVars"_s).toInt());

    // Doubles the name but not the value, so that swapped arguments would show.
    store->updatePostVars(id, text + text, text);
    EXPECT_EQ(varsOf(store->postVars(1)), (Vars{{text + text, text}}));
    EXPECT_EQ(
        store->getPostVarsAsString(1), QString(urlEncode(text + text) + u'=' + urlEncode(text)));
    // Texts that read like SQL must not have touched another table.
    EXPECT_EQ(scalar(u"select count(*) from sites"_s).toInt(), 1);
}

INSTANTIATE_TEST_SUITE_P(AwkwardTexts, PostVarTextTest, ::testing::ValuesIn(awkwardTexts()));

struct BodyCase
{
    Vars vars;
    QString body;
};

// GoogleTest finds this overload by the argument's type and uses it to show the parameter. An
// empty body gets a word of its own so that it stays visible.
void PrintTo(const BodyCase &c, std::ostream *os)
{
    *os << (c.body.isEmpty() ? std::string("NoVariables") : c.body.toStdString());
}

class PostBodyTest : public StoreTest, public ::testing::WithParamInterface<BodyCase>
{
};

TEST_P(PostBodyTest, BodyJoinsEncodedPairs)
{
    store->addSite();
    for (const auto &[name, value] : GetParam().vars)
        store->addPostVars(1, name, value);
    EXPECT_EQ(store->getPostVarsAsString(1), GetParam().body);
}

// The separators stay even when a name or value is empty: one empty pair gives "=", and a name
// without a value followed by a value without a name gives "a=&=b". In the last case é becomes E9,
// € becomes 80, and the Chinese character, which the code page lacks, becomes 3F, a question mark.
INSTANTIATE_TEST_SUITE_P(Bodies, PostBodyTest,
    ::testing::Values(BodyCase{{}, QString()},
        BodyCase{{{u"q"_s, u"1"_s}, {u"name"_s, u"a b&c"_s}}, u"q=1&name=a%20b%26c"_s},
        BodyCase{{{QString(), QString()}}, u"="_s},
        BodyCase{{{u"a"_s, QString()}, {QString(), u"b"_s}}, u"a=&=b"_s},
        BodyCase{{{u"it's"_s, u"'x'"_s}}, u"it%27s=%27x%27"_s},
        BodyCase{{{u"k"_s, u"\u00e9\u20ac\u4e2d"_s}}, u"k=%E9%80%3F"_s}));

struct EncodeCase
{
    QString text;
    QString encoded;
};

void PrintTo(const EncodeCase &c, std::ostream *os)
{
    *os << (c.encoded.isEmpty() ? std::string("EmptyText") : c.encoded.toStdString());
}

class UrlEncodeTest : public ::testing::TestWithParam<EncodeCase>
{
};

TEST_P(UrlEncodeTest, EncodesByWindows1252Code)
{
    EXPECT_EQ(urlEncode(GetParam().text), GetParam().encoded);
}

// Only ASCII letters and digits pass unchanged here; "-", "_", "." and "~" are encoded too. Codes
// below 16 keep their leading zero, as in %09.
INSTANTIATE_TEST_SUITE_P(Table, UrlEncodeTest,
    ::testing::Values(EncodeCase{u"a b&c"_s, u"a%20b%26c"_s},
        EncodeCase{u"A-z_0.9~"_s, u"A%2Dz%5F0%2E9%7E"_s}, EncodeCase{u"AZaz09"_s, u"AZaz09"_s},
        EncodeCase{u"\t"_s, u"%09"_s}, EncodeCase{u"\u0001"_s, u"%01"_s},
        EncodeCase{u"+/=%"_s, u"%2B%2F%3D%25"_s}, EncodeCase{u"\u00e9"_s, u"%E9"_s},
        EncodeCase{u"\u00ff"_s, u"%FF"_s}, EncodeCase{u"\u20ac"_s, u"%80"_s},
        EncodeCase{u"\u0152\u2122"_s, u"%8C%99"_s}, EncodeCase{u"\u4e2d"_s, u"%3F"_s},
        EncodeCase{QString(), QString()}));

TEST(Windows1252CodeTest, MapsCodePointsToTheCodePage)
{
    // char32_t holds a code point beyond 16 bits, such as U+1F600, in one value. Characters
    // outside the code page map to 63, the question mark.
    const std::pair<char32_t, unsigned char> table[] = {
        {U'a', 97},
        {U'\u00e9', 233},
        {U'\u00a0', 0xA0},
        {U'\u20ac', 0x80},
        {U'\u0152', 0x8C},
        {U'\u2122', 0x99},
        {U'\u4e2d', 63},
        {U'\U0001F600', 63},
    };
    for (const auto &[codePoint, code] : table)
        EXPECT_EQ(windows1252Code(codePoint), code) << "U+" << std::hex << unsigned(codePoint);
}

TEST_F(PostVarsTest, RenumberingGivesIdsFromOneAndKeepsEachVariable)
{
    // The gaps must close in id order: 3, 7 and 9 become 1, 2 and 3, each row keeping its site,
    // name and value.
    insertVar(3, 1, u"a"_s, u"1"_s);
    insertVar(7, 2, u"b'|"_s, u"x y"_s);
    insertVar(9, 1, u"c"_s, QString());

    store->reIdpostVars();
    const QList<QVariantList> renumbered{
        {1, 1, u"a"_s, u"1"_s}, {2, 2, u"b'|"_s, u"x y"_s}, {3, 1, u"c"_s, QString()}};
    EXPECT_EQ(allVars(), renumbered);

    store->addPostVars(2, u"d"_s, u"4"_s);
    // The next id follows the renumbered 3, not the former 9.
    EXPECT_EQ(store->getIdPostVars(2, u"d"_s, u"4"_s), 4);

    // The next start renumbers again over what the previous one left behind.
    reopen();
    store->reIdpostVars();
    QList<QVariantList> expected = renumbered;
    expected.append({4, 2, u"d"_s, u"4"_s});
    EXPECT_EQ(allVars(), expected);
    EXPECT_EQ(store->getPostVarsAsString(1), u"a=1&c="_s);
}

TEST_F(PostVarsTest, RenumberingAnEmptyTableLeavesItEmpty)
{
    EXPECT_NO_THROW(store->reIdpostVars());
    EXPECT_EQ(allVars(), QList<QVariantList>{});
    store->addPostVars(1, u"q"_s, u"1"_s);
    EXPECT_EQ(store->getIdPostVars(1, u"q"_s, u"1"_s), 1);
}

TEST_F(PostVarsTest, FailedRenumberingLeavesTheVariablesAsTheyWere)
{
    // An older, looser table holding a row the rebuilt table cannot take.
    store->connection().execute(u"drop table postVars"_s);
    // The columns have no type, so idSite accepts the text inserted below.
    store->connection().execute(
        u"create table postVars (idPostVars INTEGER PRIMARY KEY, idSite, pname, pvalue)"_s);
    insertVar(3, 1, u"a"_s, u"1"_s);
    // The bad row sits between two good ones, so a copy in id order would already have taken row 3
    // when it fails.
    insertVar(5, u"x"_s, u"b"_s, u"2"_s);
    insertVar(8, 2, u"c'"_s, u"3"_s);
    // The table's definition is compared as well as its rows, since a rebuilt table could hold the
    // same rows under another schema.
    const auto schema = [this] {
        return scalar(u"select sql from sqlite_master where lower(name) = 'postvars'"_s);
    };
    const QList<QVariantList> before = allVars();
    const QVariant schemaBefore = schema();

    // The failure stays inside the call: no exception reaches the caller, and the old table must
    // still be readable through the store.
    EXPECT_NO_THROW(store->reIdpostVars());

    EXPECT_EQ(allVars(), before);
    EXPECT_EQ(schema(), schemaBefore);
    EXPECT_EQ(varsOf(store->postVars(1)), (Vars{{u"a"_s, u"1"_s}}));
}

} // namespace
} // namespace sentrel::test
