#pragma once

#include <QString>

#include <functional>

namespace sentrel {

class SqliteConnection;

// Compaction of the database in place, done by the engine on the store's open
// connection after a backup of it in backup.db. It refuses while another
// connection has the database open, and leaves the file to every other
// connection at once however it ends.
class Compaction
{
public:
    // The database and the files of compaction, in the program directory.
    static inline const QString backupFileName = QStringLiteral("backup.db");
    static inline const QString tempFileName = QStringLiteral("temp.db");

    // reconnect closes the connection and opens it again as the store does
    // (which drops every lock a refused attempt left).
    Compaction(SqliteConnection &connection, const QString &programDirectory,
        const QString &databasePath, std::function<void()> reconnect);

    // Raises StoreError, its message saying which step failed, when the
    // database could not be compacted; the database is then as it was.
    void run();

    // At start-up: what a killed compaction left goes.
    static void removeLeftovers(const QString &programDirectory);

private:
    SqliteConnection &m_conn;
    QString m_programDirectory;
    QString m_databasePath;
    std::function<void()> m_reconnect;
};

} // namespace sentrel
