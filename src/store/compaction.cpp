// Compaction of the database, done by the engine on the store's open
// connection: nothing is ever copied or renamed over a file that SQLite (this
// program's or another's) may hold open with its write-ahead log.
#include "store/compaction.h"

#include "store/sqlite_connection.h"
#include "store/store_error.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QStringList>

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <utility>

namespace sentrel {

namespace {

// A database file that compaction made, with whatever journal the engine left beside it.
void removeDatabaseFile(const QString &path)
{
    for (const char *suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
}

// The backup as it is written, before it takes the place of the older one.
QString newBackupPathIn(const QDir &dir)
{
    return dir.filePath(Compaction::backupFileName + QStringLiteral(".new"));
}

// Puts a finished file in the place of another in one rename: the other is
// the old or the new file at every moment.
void replaceFile(const QString &from, const QString &to)
{
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) {
        const int error = errno;
        throw StoreError(StoreError::Kind::File, error, qt_error_string(error));
    }
}

// Runs one step of compaction. When it fails, the files compaction has made
// so far go, and the error says which step failed.
template <typename Step> void runStep(const QString &what, const QStringList &made, Step step)
{
    try {
        step();
    } catch (const StoreError &error) {
        for (const QString &file : made)
            removeDatabaseFile(file);
        throw StoreError(error.kind(), error.code(), what + error.message());
    }
}

// Keeps the database file to this connection alone while it lives: the
// engine's exclusive locking mode, entered with a write transaction. Entering
// fails while any other connection, of this process or another, has the file
// open; then nobody else can open it until the hold ends.
class ExclusiveHold
{
public:
    // reconnect closes the connection and opens it again as the store does.
    ExclusiveHold(SqliteConnection &connection, const QString &databasePath,
        const std::function<void()> &reconnect)
        : m_connection(connection)
    {
        m_connection.execute(QStringLiteral("PRAGMA locking_mode = EXCLUSIVE"));
        try {
            m_connection.execute(QStringLiteral("BEGIN IMMEDIATE; COMMIT"));
        } catch (const StoreError &error) {
            // The refused attempt keeps the file's pending lock, which bars
            // every new reader ("database is locked"); in write-ahead-log mode
            // no later statement of the connection drops it, closing it does
            // (and the new connection is in normal locking mode).
            reconnect();
            if ((error.code() & 0xff) == SQLITE_BUSY || (error.code() & 0xff) == SQLITE_LOCKED)
                throw StoreError(error.kind(), error.code(),
                    QStringLiteral("Another program has the database open (%1); close it and "
                                   "compact again.")
                        .arg(databasePath));
            throw;
        }
    }
    ~ExclusiveHold() { release(); }
    ExclusiveHold(const ExclusiveHold &) = delete;
    ExclusiveHold &operator=(const ExclusiveHold &) = delete;

private:
    void release() noexcept
    {
        try {
            // Back in normal mode the exclusive lock goes with the next read:
            // that read comes at once, so that others need not wait for one.
            m_connection.execute(QStringLiteral("PRAGMA locking_mode = NORMAL"));
            m_connection.execute(QStringLiteral("SELECT count(*) FROM sqlite_master"));
        } catch (const StoreError &) {
            // The lock then goes when the connection closes.
        }
    }

    SqliteConnection &m_connection;
};

} // namespace

Compaction::Compaction(SqliteConnection &connection, const QString &programDirectory,
    const QString &databasePath, std::function<void()> reconnect)
    : m_conn(connection),
      m_programDirectory(programDirectory),
      m_databasePath(databasePath),
      m_reconnect(std::move(reconnect))
{
}

void Compaction::run()
{
    const QDir dir(m_programDirectory);
    const QString backupPath = dir.filePath(backupFileName);
    const QString tempPath = dir.filePath(tempFileName);
    // The file is rewritten under the kept statements: none is kept across it.
    m_conn.clearStatementCache();
    const auto clearAfter = qScopeGuard([this] { m_conn.clearStatementCache(); });
    const ExclusiveHold hold(m_conn, m_databasePath, m_reconnect);

    // The backup: every committed row, the write-ahead log's included,
    // page for page as the database is now. It is written beside the older
    // backup and replaces it only once it is whole, so a backup that fails
    // leaves the older one as it was; once in place it stays, whatever
    // happens to the steps after it.
    const QString newBackupPath = newBackupPathIn(dir);
    removeDatabaseFile(newBackupPath);
    runStep(QStringLiteral("The backup %1 could not be written: ").arg(backupPath), {newBackupPath},
        [&] {
            {
                SqliteConnection backup;
                backup.open(newBackupPath);
                m_conn.copyInto(backup);
            }
            replaceFile(newBackupPath, backupPath);
        });

    // The compacted copy, then its pages into the database through the
    // engine, in one write transaction: all of them or none.
    removeDatabaseFile(tempPath);
    runStep(QStringLiteral("The compacted copy %1 could not be written: ").arg(tempPath),
        {tempPath}, [&] { m_conn.run(QStringLiteral("VACUUM INTO ?"), {tempPath}); });
    runStep(QStringLiteral("The database is unchanged; the compacted copy could not take "
                           "its place: "),
        {tempPath}, [&] {
            SqliteConnection compacted;
            compacted.open(tempPath);
            compacted.copyInto(m_conn);
        });

    // The new pages move from the log into the file, which shrinks to
    // them. Should that fail they stay committed in the log until the next
    // checkpoint.
    try {
        m_conn.execute(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    } catch (const StoreError &) {
    }
}

void Compaction::removeLeftovers(const QString &programDirectory)
{
    // A compaction killed on its way leaves what it was writing: the new
    // backup with its journal, or a compacted copy half written (its journal
    // beside it says so). A whole copy stays, as every compaction leaves it;
    // the write-ahead log and index that a reader of it opened hold nothing.
    const QDir dir(programDirectory);
    removeDatabaseFile(newBackupPathIn(dir));
    const QString tempPath = dir.filePath(tempFileName);
    if (QFile::exists(tempPath + QStringLiteral("-journal"))) {
        removeDatabaseFile(tempPath);
    } else {
        QFile::remove(tempPath + QStringLiteral("-wal"));
        QFile::remove(tempPath + QStringLiteral("-shm"));
    }
}

} // namespace sentrel
