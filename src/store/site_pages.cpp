/*
 * Makes the sitePages table and moves into it any page texts still kept in sites, all in one
 * transaction. The old column content_compare is the only sign that a move is due, so once it is
 * dropped later calls move nothing.
 */
#include "store/site_pages.h"

#include "store/sqlite_connection.h"

namespace sentrel::site_pages {

namespace {

bool sitesHoldPages(SqliteConnection &connection)
{
    SqliteStatement statement = connection.prepare(
        QStringLiteral("select 1 from pragma_table_info('sites') where name = 'content_compare'"
                       " collate nocase"));
    return statement.next();
}

} // namespace

void ensure(SqliteConnection &connection)
{
    SqliteTransaction transaction(connection);
    connection.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS sitePages ("
                                      " idSite INTEGER PRIMARY KEY,"
                                      " content_compare TEXT,"
                                      " content_runtime TEXT)"));
    // For an idSite present in both tables, the page from sites replaces the row in sitePages.
    if (sitesHoldPages(connection)) {
        // Only the sites that have a page get a row.
        connection.execute(QStringLiteral(
            "INSERT OR REPLACE INTO sitePages (idSite, content_compare, content_runtime)"
            " SELECT idSite, content_compare, content_runtime FROM sites"
            " WHERE content_compare IS NOT NULL OR content_runtime IS NOT NULL"));
        // Dropped only after the copy, since the columns take their texts with them.
        connection.execute(QStringLiteral("ALTER TABLE sites DROP COLUMN content_compare"));
        connection.execute(QStringLiteral("ALTER TABLE sites DROP COLUMN content_runtime"));
    }
    transaction.commit();
}

} // namespace sentrel::site_pages
