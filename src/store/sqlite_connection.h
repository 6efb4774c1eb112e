#pragma once

#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QVariant>

#include <initializer_list>

struct sqlite3;
struct sqlite3_stmt;

namespace sentrel {

class SqliteStatement;

// A statement the connection keeps prepared for reuse, and whether a
// SqliteStatement holds it now.
struct CachedStatement
{
    sqlite3_stmt *statement = nullptr;
    bool inUse = false;
    // Set when the cache let go of it while it was held: its holder finalizes it.
    bool dropped = false;
};

// Owns one SQLite connection. Every failure raises StoreError with the engine's
// code and message. Statements are compiled once per SQL text and kept for the
// connection's life (up to maxCachedStatements of them): prepare() hands out
// the kept one, reset and with its values cleared, unless it is held already.
class SqliteConnection
{
public:
    static constexpr int maxCachedStatements = 64;

    SqliteConnection() = default;
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection &) = delete;
    SqliteConnection &operator=(const SqliteConnection &) = delete;

    // Opens (creating when missing) the database file for reading and writing.
    void open(const QString &path);
    void close();
    bool isOpen() const { return m_db != nullptr; }

    // Runs statements that take no values and answer no rows.
    void execute(const QString &sql);
    // Prepares one statement and binds the values in order (a null QVariant binds NULL).
    SqliteStatement prepare(const QString &sql, std::initializer_list<QVariant> values = {});
    // Prepares, binds and runs a statement that answers no rows.
    void run(const QString &sql, std::initializer_list<QVariant> values = {});

    // Finalizes every kept statement (one held now goes when its holder ends).
    // close() does it; compaction does it around its rewrite of the file.
    void clearStatementCache();
    int cachedStatementCount() const { return static_cast<int>(m_cache.size()); }

    qint64 changes() const;
    sqlite3 *handle() const { return m_db; }

    // Copies every page of this database into destination's main database
    // through SQLite's online backup, inside destination's own write
    // transaction: destination ends as the whole copy or as it was.
    void copyInto(SqliteConnection &destination) const;

    // The engine's message for a failure, with the reason the system gave when
    // the failure came from a file (e.g. "No space left on device").
    QString describe(int code) const;
    [[noreturn]] void raise(int code) const;

private:
    sqlite3_stmt *compile(const QByteArray &text, unsigned flags);

    sqlite3 *m_db = nullptr;
    QHash<QString, CachedStatement *> m_cache;
};

// One prepared statement; finalized when it goes out of scope, or, when the
// connection keeps it, reset with its values cleared and handed back.
class SqliteStatement
{
public:
    SqliteStatement(const SqliteConnection &connection, sqlite3_stmt *statement);
    SqliteStatement(const SqliteConnection &connection, CachedStatement &cached);
    ~SqliteStatement();
    SqliteStatement(SqliteStatement &&other) noexcept;
    SqliteStatement(const SqliteStatement &) = delete;
    SqliteStatement &operator=(const SqliteStatement &) = delete;
    SqliteStatement &operator=(SqliteStatement &&) = delete;

    void bind(int position, const QVariant &value);
    // Binds UTF-8 text without copying it: the bytes must stay as they are
    // until the statement has run (a page of 50 kB is not copied twice).
    void bindUtf8(int position, QByteArrayView text);
    // Steps to the next row: true while there is a current row.
    bool next();

    int columnCount() const;
    QString columnName(int column) const;
    bool isNull(int column) const;
    // The value in its stored type: a column declared BOOLEAN answers bool,
    // INTEGER columns qlonglong, TEXT columns QString; NULL answers a null QVariant.
    QVariant value(int column) const;
    QString text(int column) const;
    // The column's text as the engine holds it (UTF-8), valid until the next step.
    QByteArrayView utf8(int column) const;
    qint64 integer(int column) const;
    // The declared type of a result column in upper case ("" for an expression).
    QString declaredType(int column) const;

private:
    const SqliteConnection *m_connection;
    sqlite3_stmt *m_statement;
    CachedStatement *m_cached = nullptr;
};

// One write transaction: begun on construction, rolled back on destruction
// unless commit() was reached, so a failing step leaves the file as it was.
// Transactions nest (as savepoints): an inner one becomes part of the outer.
class SqliteTransaction
{
public:
    explicit SqliteTransaction(SqliteConnection &connection);
    ~SqliteTransaction();
    SqliteTransaction(const SqliteTransaction &) = delete;
    SqliteTransaction &operator=(const SqliteTransaction &) = delete;

    void commit();

private:
    SqliteConnection &m_connection;
    bool m_open = true;
};

} // namespace sentrel
