#include "store/store.h"

#include "base/clock.h"
#include "store/schema.h"
#include "store/sql_functions.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

namespace sentrel {

bool m::isStoreFile(const QString &path) const
{
    // Where the path really leads, through links and "..": found from the
    // directory entries alone, without opening the file.
    const QString target = QFileInfo(path).canonicalFilePath();
    if (target.isEmpty())
        return false;
    const QFileInfo file(target);
    if (file.absolutePath() != QFileInfo(m_programDirectory).canonicalFilePath())
        return false;
    for (const QString &database : {databaseFileName, backupFileName, tempFileName})
        for (const char *suffix : {"", "-wal", "-shm", "-journal"})
            if (file.fileName() == database + QLatin1String(suffix))
                return true;
    return false;
}

m::m(const QString &programDirectory, const PasswordProtector &protector, const Clock &clock)
    : m_programDirectory(QDir(programDirectory).absolutePath()),
      m_databasePath(databasePathIn(m_programDirectory)),
      m_connectionString(m_databasePath),
      m_protector(protector),
      m_clock(clock)
{
    // A write-ahead log beside the database at start-up was left by a program
    // that ended without closing it, such as a compaction killed on its way.
    const bool logLeftBehind = QFileInfo::exists(m_databasePath + QStringLiteral("-wal"));
    removeCompactionLeftovers();
    openConnection();
    schema::ensure(m_conn);
    if (logLeftBehind)
        shrinkWriteAheadLog();
}

QString m::databasePathIn(const QString &programDirectory)
{
    return QDir(QDir(programDirectory).absolutePath()).filePath(databaseFileName);
}

m::~m()
{
    closeConnection();
}

void m::setMessageHandler(std::function<void(const QString &)> handler)
{
    m_messageHandler = std::move(handler);
}

void m::showMessage(const QString &text) const
{
    if (m_messageHandler)
        m_messageHandler(text);
    else
        qWarning().noquote() << text;
}

void m::openConnection()
{
    m_conn.open(m_connectionString);
    try {
        // A write-ahead log keeps each commit to one synced append; FULL syncs
        // every commit, so a check that was recorded stays recorded. The page
        // cache holds 512 KiB: the site rows, each a page or more with its page
        // texts, are read once per pass and never fit in any small cache, so the
        // default 2 MiB only made the process larger; the system's file cache
        // serves them as fast. A site row whose size changes is written anew
        // with its page texts; with secure_delete FAST (where the library
        // zeroes freed pages by default) the pages it leaves are not written
        // over as well, which halves what such a commit appends.
        m_conn.execute(QStringLiteral("PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL;"
                                      " PRAGMA busy_timeout = 2000; PRAGMA cache_size = -512;"
                                      " PRAGMA secure_delete = FAST;"));
        registerSqlFunctions(m_conn.handle(), m_clock);
    } catch (...) {
        m_conn.close();
        throw;
    }
}

void m::closeConnection()
{
    m_conn.close();
}

} // namespace sentrel
