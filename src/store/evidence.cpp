// The evidence table: what failed checks kept of the server's answers.
#include "store/evidence.h"

#include "base/timestamp.h"
#include "store/check_measures.h"
#include "store/sqlite_connection.h"

namespace sentrel {

namespace {

// Stores the evidence rows through the store's connection and trims them as they come. Age is
// judged by idEvidence alone, so dateStamp plays no part in what is dropped. An insert first
// brings the cached count, largest id and byte total into line with the table, then adds the row,
// then trims the site's surplus and at last the whole table. Deletions outside that path leave the
// cache alone and rely on the next comparison with the table to notice them. ensure has to have
// run before the other queries can work.
const char *const createTable = R"sql(
CREATE TABLE IF NOT EXISTS evidence (
    idEvidence INTEGER PRIMARY KEY,
    idSite INTEGER NOT NULL,
    dateStamp DATETIME NOT NULL,
    kind TEXT NOT NULL,
    httpStatus INTEGER,
    statusLine TEXT NOT NULL DEFAULT '',
    headers BLOB NOT NULL DEFAULT x'',
    body BLOB NOT NULL DEFAULT x'',
    bodyBytes INTEGER NOT NULL DEFAULT 0,
    reason TEXT NOT NULL DEFAULT '',
    remoteAddress TEXT NOT NULL DEFAULT '',
    responseMs INTEGER
))sql";

// With idSite first and idEvidence second, a site's rows are found and walked in age order without
// a sort.
const char *const createIndex
    = "CREATE INDEX IF NOT EXISTS evidence_site ON evidence (idSite, idEvidence)";

// What a row holds, as the cap counts it: its bytes of headers, body and
// texts, and a little for the rest. Headers and body are blobs, whose length
// the engine reads from the row's header without reading them.
const QString rowBytes = QStringLiteral(
    "(length(headers) + length(body)"
    " + length(cast(statusLine || reason || remoteAddress as blob)) + 64)");

// Must count as rowBytes does in SQL, or the running total drifts from a fresh sum. Headers of 300
// bytes, a body of 2000 and texts of 60 give 2424.
qint64 bytesOf(const Evidence &evidence)
{
    return evidence.headers.size() + evidence.body.size() + evidence.statusLine.toUtf8().size()
        + evidence.reason.toUtf8().size() + evidence.remoteAddress.toUtf8().size() + 64;
}

const QString listColumns = QStringLiteral(
    "idEvidence, idSite, dateStamp, kind, httpStatus, statusLine, bodyBytes, reason,"
    " remoteAddress, responseMs");

// Reads by position in listColumns, so a column moved there must move here too. Headers and body
// stay empty.
Evidence readListed(const SqliteStatement &row)
{
    Evidence evidence;
    evidence.id = row.integer(0);
    evidence.idSite = static_cast<qint16>(row.integer(1));
    evidence.at = timestamp::fromStored(row.text(2)).value_or(QDateTime());
    // Any stored word but "change" reads as a failure.
    evidence.kind
        = row.text(3) == QLatin1String("change") ? Evidence::Kind::Change : Evidence::Kind::Failure;
    // A null stays an empty optional, distinct from a stored 0.
    if (!row.isNull(4))
        evidence.httpStatus = static_cast<int>(row.integer(4));
    evidence.statusLine = row.text(5);
    evidence.bodyBytes = row.integer(6);
    evidence.reason = row.text(7);
    evidence.remoteAddress = row.text(8);
    if (!row.isNull(9))
        evidence.responseMs = row.integer(9);
    return evidence;
}

} // namespace

// readListed compares with the same word: change both together, and mind the rows already stored.
QString evidenceKindName(Evidence::Kind kind)
{
    return kind == Evidence::Kind::Change ? QStringLiteral("change") : QStringLiteral("failure");
}

EvidenceTable::EvidenceTable(SqliteConnection &connection) : m_conn(connection)
{
}

// An existing table is left as it is, so a column added to createTable does not reach older
// databases through this.
void EvidenceTable::ensure(SqliteConnection &connection)
{
    connection.execute(QString::fromLatin1(createTable));
    connection.execute(QString::fromLatin1(createIndex));
}

EvidenceTable::Known EvidenceTable::currentShape()
{
    Known shape;
    SqliteStatement rows = m_conn.prepare(QStringLiteral("select count(*) from evidence"));
    if (rows.next())
        shape.rows = rows.integer(0);
    // max over no rows is null; coalesce makes it 0, which still differs from the -1 that Known
    // starts with, so the first call always sums.
    SqliteStatement last
        = m_conn.prepare(QStringLiteral("select coalesce(max(idEvidence), 0) from evidence"));
    if (last.next())
        shape.lastId = last.integer(0);
    return shape;
}

qint64 EvidenceTable::totalBytes()
{
    // Summing every row at every new one would make a burst of failures
    // (every site at once) cost the square of their number: the total is
    // kept, and counted again only when the table is not as it was left (a
    // commit that was rolled back, another program's rows).
    const Known shape = currentShape();
    if (shape.rows == m_known.rows && shape.lastId == m_known.lastId)
        return m_known.bytes;
    SqliteStatement sum = m_conn.prepare(
        QStringLiteral("select coalesce(sum(") + rowBytes + QStringLiteral("), 0) from evidence"));
    m_known = shape;
    m_known.bytes = sum.next() ? sum.integer(0) : 0;
    return m_known.bytes;
}

void EvidenceTable::add(const Evidence &evidence)
{
    // Read before the insert: it also brings m_known up to date, which the additions below build
    // on.
    const qint64 before = totalBytes();
    SqliteStatement insert = m_conn.prepare(
        QStringLiteral("insert into evidence (idSite, dateStamp, kind, httpStatus, statusLine,"
                       " headers, body, bodyBytes, reason, remoteAddress, responseMs)"
                       " values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {evidence.idSite, timestamp::toStored(evidence.at), evidenceKindName(evidence.kind),
            sqlValue(evidence.httpStatus), evidence.statusLine, evidence.headers, evidence.body,
            evidence.bodyBytes, evidence.reason, evidence.remoteAddress,
            sqlValue(evidence.responseMs)});
    insert.next();
    // Asked straight after the insert, as another insert on this connection would change the
    // answer.
    SqliteStatement inserted = m_conn.prepare(QStringLiteral("select last_insert_rowid()"));
    inserted.next();
    m_known = {m_known.rows + 1, inserted.integer(0), before + bytesOf(evidence)};

    // The site's oldest rows past its share.
    SqliteStatement surplus = m_conn.prepare(QStringLiteral("select idEvidence, ") + rowBytes
            + QStringLiteral(" from evidence where idSite = ? order by idEvidence desc"
                             " limit -1 offset ?"),
        {evidence.idSite, maxPerSite});
    qint64 newestSurplus = -1;
    qint64 freedBytes = 0;
    qint64 freedRows = 0;
    while (surplus.next()) {
        newestSurplus = std::max(newestSurplus, surplus.integer(0));
        freedBytes += surplus.integer(1);
        ++freedRows;
    }
    if (freedRows > 0) {
        // The rows kept all have larger ids, so this removes just the rows counted above.
        m_conn.run(QStringLiteral("delete from evidence where idSite = ? and idEvidence <= ?"),
            {evidence.idSite, newestSurplus});
        m_known.rows -= freedRows;
        m_known.bytes -= freedBytes;
    }

    // Then the oldest of all, while all together hold too much.
    if (m_known.bytes <= maxTotalBytes)
        return;
    SqliteStatement oldest = m_conn.prepare(QStringLiteral("select idEvidence, ") + rowBytes
        + QStringLiteral(" from evidence order by idEvidence"));
    qint64 lastGone = -1;
    freedBytes = 0;
    freedRows = 0;
    // The total is tested before the next row is stepped to, so no row is counted needlessly. At
    // 1136 bytes over the cap, with oldest rows of 900 and 400, both go and the loop stops.
    while (m_known.bytes - freedBytes > maxTotalBytes && oldest.next()) {
        lastGone = oldest.integer(0);
        freedBytes += oldest.integer(1);
        ++freedRows;
    }
    // Ids came in ascending order, so the range covers the counted rows of every site.
    m_conn.run(QStringLiteral("delete from evidence where idEvidence <= ?"), {lastGone});
    m_known.rows -= freedRows;
    m_known.bytes -= freedBytes;
}

QList<Evidence> EvidenceTable::list(qint16 idSite)
{
    QList<Evidence> found;
    SqliteStatement rows = m_conn.prepare(QStringLiteral("select ") + listColumns
            + QStringLiteral(" from evidence where idSite = ? order by idEvidence desc"),
        {idSite});
    while (rows.next())
        found.append(readListed(rows));
    return found;
}

// Headers and body follow the ten listed columns, hence positions 10 and 11.
std::optional<Evidence> EvidenceTable::find(qint64 idEvidence)
{
    SqliteStatement row = m_conn.prepare(QStringLiteral("select ") + listColumns
            + QStringLiteral(", headers, body from evidence where idEvidence = ?"),
        {idEvidence});
    if (!row.next())
        return std::nullopt;
    Evidence evidence = readListed(row);
    evidence.headers = row.utf8(10).toByteArray();
    evidence.body = row.utf8(11).toByteArray();
    return evidence;
}

// A row with an empty reason gives an empty string, not nullopt; isKept treats the two
// differently.
std::optional<QString> EvidenceTable::newestReason(qint16 idSite)
{
    SqliteStatement row = m_conn.prepare(
        QStringLiteral(
            "select reason from evidence where idSite = ? order by idEvidence desc limit 1"),
        {idSite});
    if (!row.next())
        return std::nullopt;
    return row.text(0);
}

// m_known is not touched: the lower row count makes the next totalBytes sum again.
void EvidenceTable::removeSite(qint16 idSite)
{
    m_conn.run(QStringLiteral("delete from evidence where idSite = ?"), {idSite});
}

void EvidenceTable::clear()
{
    m_conn.run(QStringLiteral("delete from evidence"));
}

} // namespace sentrel
