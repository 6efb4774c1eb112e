// The past reference texts of the sites.
#include "store/page_versions.h"

#include "base/timestamp.h"
#include "store/sqlite_connection.h"

namespace sentrel {

namespace {

// idVersion is SQLite's row number, so a new row gets one more than the highest in the table. A
// larger id is therefore a later version, which the pruning in keep() and the order of list() rely
// on.
const char *const createTable = R"sql(
CREATE TABLE IF NOT EXISTS pageVersions (
    idVersion INTEGER PRIMARY KEY,
    idSite INTEGER NOT NULL,
    dateStamp DATETIME NOT NULL,
    content TEXT NOT NULL
))sql";

const char *const createIndex
    = "CREATE INDEX IF NOT EXISTS pageVersions_site ON pageVersions (idSite, idVersion)";

} // namespace

PageVersionTable::PageVersionTable(SqliteConnection &connection) : m_conn(connection)
{
}

void PageVersionTable::ensure(SqliteConnection &connection)
{
    connection.execute(QString::fromLatin1(createTable));
    connection.execute(QString::fromLatin1(createIndex));
}

void PageVersionTable::keep(qint16 idSite, QByteArrayView content, const QDateTime &at)
{
    SqliteStatement insert = m_conn.prepare(
        QStringLiteral("insert into pageVersions (idSite, dateStamp, content) values (?, ?, ?)"),
        {idSite, timestamp::toStored(at)});
    // The third placeholder is bound apart from the list, as the text is already UTF-8 bytes; the
    // insert runs only with next().
    insert.bindUtf8(3, content);
    insert.next();
    // Comes after the insert so that the new row counts: with ten stored, the eleventh is added
    // and the lowest id goes. A site with fewer loses nothing.
    m_conn.run(QStringLiteral("delete from pageVersions where idSite = ?1 and idVersion not in"
                              " (select idVersion from pageVersions where idSite = ?1"
                              " order by idVersion desc limit ?2)"),
        {idSite, maxPerSite});
}

QList<PageVersion> PageVersionTable::list(qint16 idSite)
{
    QList<PageVersion> versions;
    SqliteStatement rows = m_conn.prepare(
        QStringLiteral("select idVersion, dateStamp from pageVersions where idSite = ?"
                       " order by idVersion desc"),
        {idSite});
    // A stamp that cannot be read gives an invalid date; the version is still listed.
    while (rows.next())
        versions.append(
            {rows.integer(0), idSite, timestamp::fromStored(rows.text(1)).value_or(QDateTime())});
    return versions;
}

std::optional<QString> PageVersionTable::content(qint16 idSite, qint64 idVersion)
{
    SqliteStatement row = m_conn.prepare(
        QStringLiteral("select content from pageVersions where idSite = ? and idVersion = ?"),
        {idSite, idVersion});
    // There is no row either when the version belongs to another site; a stored empty text is
    // answered as an empty string instead.
    if (!row.next())
        return std::nullopt;
    return row.text(0);
}

void PageVersionTable::remove(qint64 idVersion)
{
    m_conn.run(QStringLiteral("delete from pageVersions where idVersion = ?"), {idVersion});
}

void PageVersionTable::removeSite(qint16 idSite)
{
    m_conn.run(QStringLiteral("delete from pageVersions where idSite = ?"), {idSite});
}

} // namespace sentrel
