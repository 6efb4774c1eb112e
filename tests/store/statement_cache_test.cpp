// The statements the store's connection keeps compiled for reuse: each use
// starts afresh, and a change of schema or a compaction underneath them
// changes nothing a caller sees.
#include "store/sqlite_connection.h"
#include "support/store_fixture.h"

#include <sqlite3.h>

using namespace Qt::Literals::StringLiterals;

namespace sentrel::test {
namespace {

class StatementCacheTest : public StoreTest
{
protected:
    SqliteConnection &connection() { return store->connection(); }

    // True when some statement of the connection is between its first step
    // and its reset, which would hold a read of the database open.
    bool anyStatementBusy()
    {
        for (sqlite3_stmt *statement = sqlite3_next_stmt(connection().handle(), nullptr); statement;
             statement = sqlite3_next_stmt(connection().handle(), statement))
            if (sqlite3_stmt_busy(statement))
                return true;
        return false;
    }
};

// A kept statement is handed out again with none of its last values bound
// and no row pending, however its last use ended.
TEST_F(StatementCacheTest, AReusedStatementStartsWithNoValuesAndNoRowPending)
{
    const QString sql = u"select ?1, ?2"_s;
    EXPECT_EQ(rowsOf(connection(), sql, {1, u"a"_s}), (QList<QVariantList>{{1, u"a"_s}}));
    const int kept = connection().cachedStatementCount();
    EXPECT_EQ(rowsOf(connection(), sql, {2}), (QList<QVariantList>{{2, QVariant()}}));
    EXPECT_EQ(connection().cachedStatementCount(), kept);

    connection().execute(u"create table t (n INTEGER); insert into t values (1), (2), (3)"_s);
    {
        SqliteStatement partly = connection().prepare(u"select n from t order by n"_s);
        ASSERT_TRUE(partly.next());
    }
    EXPECT_FALSE(anyStatementBusy());
    EXPECT_EQ(rowsOf(connection(), u"select n from t order by n"_s),
        (QList<QVariantList>{{1}, {2}, {3}}));
}

// The same text used inside the rows of its own use gets a statement of its own.
TEST_F(StatementCacheTest, TheSameTextHeldTwiceRunsTwiceOver)
{
    connection().execute(u"create table t (n INTEGER); insert into t values (1), (2)"_s);
    const QString sql = u"select n from t where n >= ? order by n"_s;
    QList<qint64> pairs;
    SqliteStatement outer = connection().prepare(sql, {1});
    while (outer.next()) {
        SqliteStatement inner = connection().prepare(sql, {outer.integer(0)});
        while (inner.next())
            pairs << outer.integer(0) * 10 + inner.integer(0);
    }
    EXPECT_EQ(pairs, (QList<qint64>{11, 12, 22}));
}

// A statement kept from before the table changed answers the table as it is now.
TEST_F(StatementCacheTest, AKeptStatementFollowsAChangeOfSchema)
{
    connection().execute(u"create table t (a INTEGER); insert into t values (1)"_s);
    const QString sql = u"select * from t"_s;
    EXPECT_EQ(rowsOf(connection(), sql), (QList<QVariantList>{{1}}));

    connection().execute(u"alter table t add column b TEXT DEFAULT 'x'"_s);
    EXPECT_EQ(rowsOf(connection(), sql), (QList<QVariantList>{{1, u"x"_s}}));

    connection().execute(u"drop table t; create table t (c TEXT); insert into t values ('new')"_s);
    EXPECT_EQ(rowsOf(connection(), sql), (QList<QVariantList>{{u"new"_s}}));
}

// Compaction lets go of every kept statement, and the store works on after it
// as before it, statements kept anew.
TEST_F(StatementCacheTest, TheStoreWorksOnAfterCompaction)
{
    const qint16 id = store->addSite();
    store->updateContentCompare(id, u"reference"_s);
    EXPECT_EQ(store->getContentCompare(id), u"reference"_s);
    ASSERT_GT(connection().cachedStatementCount(), 0);

    ASSERT_TRUE(store->compact());
    EXPECT_EQ(connection().cachedStatementCount(), 0);

    EXPECT_EQ(store->getContentCompare(id), u"reference"_s);
    store->updateContentCompare(id, u"changed"_s);
    EXPECT_EQ(store->getContentCompare(id), u"changed"_s);
    EXPECT_TRUE(store->testSite(id, u"changed"_s, 0, QString()));
}

// A statement still held when the connection closes is finalized by its holder.
TEST_F(StatementCacheTest, AStatementHeldAcrossCloseEndsCleanly)
{
    SqliteConnection own;
    own.open(dir.path() + u"/own.db"_s);
    own.execute(u"create table t (n INTEGER); insert into t values (5)"_s);
    SqliteStatement held = own.prepare(u"select n from t"_s);
    ASSERT_TRUE(held.next());
    EXPECT_EQ(held.integer(0), 5);
    own.close();
    EXPECT_EQ(own.cachedStatementCount(), 0);
}

} // namespace
} // namespace sentrel::test
