/*
 * Wraps SQLite so that callers pass and read Qt values and get engine failures as StoreError. A
 * connection compiles a statement in prepare(), binds its values and hands it out; the caller
 * steps it with next() and reads the current row. Compiled statements are cached by their text and
 * lent to one user at a time, and the marks shared between a cache entry and its borrower decide
 * which of them finalizes it. Transactions are savepoints run over the same connection. open()
 * must succeed before anything is prepared, executed or copied.
 */
#include "store/sqlite_connection.h"

#include "store/store_error.h"

#include <sqlite3.h>

#include <cerrno>

namespace sentrel {

namespace {

// The engine's message belongs to the latest call on the connection, not to the code passed in, so
// it must be fetched before another call replaces it. Without a connection only the general text
// for the code is available.
QString engineMessage(sqlite3 *db, int code)
{
    if (db)
        return QString::fromUtf8(sqlite3_errmsg(db));
    return QString::fromUtf8(sqlite3_errstr(code));
}

// What the system said about a failed file operation, when it said anything.
// The engine reports a full disk as SQLITE_FULL exactly when a write was
// refused for want of space.
QString systemReason(sqlite3 *db, int code)
{
    // The low byte of an extended code is its primary code: a failed write, 778, gives 778 & 255 =
    // 10, SQLITE_IOERR.
    switch (code & 0xff) {
    case SQLITE_FULL:
        return qt_error_string(ENOSPC);
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
        if (const int error = db ? sqlite3_system_errno(db) : 0; error != 0)
            return qt_error_string(error);
        return {};
    default:
        return {};
    }
}

QString withSystemReason(const QString &message, sqlite3 *db, int code)
{
    const QString reason = systemReason(db, code);
    return reason.isEmpty() ? message : message + QStringLiteral(": ") + reason;
}

} // namespace

SqliteConnection::~SqliteConnection()
{
    close();
}

void SqliteConnection::open(const QString &path)
{
    // The old database is closed before the new one is tried, so a failed open leaves the
    // connection closed.
    close();
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(
        path.toUtf8().constData(), &db,
        // One thread at a time uses a connection (the store's is the window's
        // thread's): no lock around every call, which a list of every site
        // makes a million times.
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    // A failed open usually still yields a handle. It holds the message, so the text is built
    // before the handle is closed; closing a null one does nothing.
    if (rc != SQLITE_OK) {
        const QString message = withSystemReason(engineMessage(db, rc), db, rc);
        sqlite3_close(db);
        throw StoreError(
            StoreError::Kind::Engine, rc, QStringLiteral("Cannot open %1: %2").arg(path, message));
    }
    // From here on errors carry extended codes, which is why systemReason() masks them.
    sqlite3_extended_result_codes(db, 1);
    m_db = db;
}

void SqliteConnection::close()
{
    // Idle cached statements are finalized before the handle goes. One still in use stays valid:
    // sqlite3_close_v2 puts off the real closing until the last statement is finalized.
    clearStatementCache();
    if (m_db) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

QString SqliteConnection::describe(int code) const
{
    return withSystemReason(engineMessage(m_db, code), m_db, code);
}

void SqliteConnection::raise(int code) const
{
    throw StoreError(StoreError::Kind::Engine, code, describe(code));
}

// Replaces the whole main database of the destination with this one's content; both connections
// must be open.
void SqliteConnection::copyInto(SqliteConnection &destination) const
{
    if (!m_db || !destination.m_db)
        throw StoreError(
            StoreError::Kind::Engine, SQLITE_MISUSE, QStringLiteral("The database is not open"));
    sqlite3_backup *backup = sqlite3_backup_init(destination.m_db, "main", m_db, "main");
    // The backup calls record their errors on the destination, so the message is read there.
    if (!backup)
        destination.raise(sqlite3_errcode(destination.m_db));
    // -1 copies all remaining pages in one step, so a complete copy ends in SQLITE_DONE.
    const int stepped = sqlite3_backup_step(backup, -1);
    // finish answers a step's file or memory failure, which the destination
    // describes; a busy or locked database ends the steps without one.
    const int finished = sqlite3_backup_finish(backup);
    if (finished != SQLITE_OK)
        destination.raise(finished);
    if (stepped != SQLITE_DONE)
        throw StoreError(
            StoreError::Kind::Engine, stepped, QString::fromUtf8(sqlite3_errstr(stepped)));
}

// Unlike prepare(), this runs several statements from one text, takes no values and drops the
// rows. A failure stops at that statement, and the ones before it have already run.
void SqliteConnection::execute(const QString &sql)
{
    if (!m_db)
        throw StoreError(
            StoreError::Kind::Engine, SQLITE_MISUSE, QStringLiteral("The database is not open"));
    char *error = nullptr;
    const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        // The engine allocates the error text, so it is copied into the message before being
        // freed. It can be null, and then the general text for the code stands in.
        const QString message
            = withSystemReason(QString::fromUtf8(error ? error : sqlite3_errstr(rc)), m_db, rc);
        sqlite3_free(error);
        throw StoreError(StoreError::Kind::Engine, rc, message);
    }
}

sqlite3_stmt *SqliteConnection::compile(const QByteArray &text, unsigned flags)
{
    sqlite3_stmt *statement = nullptr;
    // The null last argument drops the tail: only the first statement in the text is compiled, and
    // whatever follows it is ignored.
    const int rc = sqlite3_prepare_v3(
        m_db, text.constData(), static_cast<int>(text.size()), flags, &statement, nullptr);
    if (rc != SQLITE_OK)
        raise(rc);
    return statement;
}

SqliteStatement SqliteConnection::prepare(
    const QString &sql, std::initializer_list<QVariant> values)
{
    if (!m_db)
        throw StoreError(
            StoreError::Kind::Engine, SQLITE_MISUSE, QStringLiteral("The database is not open"));
    // The statement is taken by value, so if a bind throws, its destructor finalizes it or gives
    // it back to the cache. Positions start at 1 in SQLite, and a parameter without a value stays
    // NULL.
    auto bound = [&values](SqliteStatement statement) {
        int position = 1;
        for (const QVariant &value : values)
            statement.bind(position++, value);
        return statement;
    };
    // The exact text is the key, so values belong in parameters: a text built anew for each value
    // would take up a slot each time. Nothing is evicted, so the first texts keep their slots
    // until the cache is cleared.
    CachedStatement *cached = m_cache.value(sql);
    if (cached && !cached->inUse)
        return bound(SqliteStatement(*this, *cached));
    // The same text held twice over (a statement run inside the rows of
    // another), or a full cache: a statement of its own.
    if (cached || m_cache.size() >= maxCachedStatements)
        return bound(SqliteStatement(*this, compile(sql.toUtf8(), 0)));
    sqlite3_stmt *statement = compile(sql.toUtf8(), SQLITE_PREPARE_PERSISTENT);
    if (!statement) // the text held no statement (only a comment or spaces)
        return SqliteStatement(*this, statement);
    cached = new CachedStatement{statement};
    m_cache.insert(sql, cached);
    return bound(SqliteStatement(*this, *cached));
}

void SqliteConnection::clearStatementCache()
{
    for (CachedStatement *cached : std::as_const(m_cache)) {
        // A statement still in use cannot be finalized under its user. Marking it dropped passes
        // the entry to that user, whose destructor finalizes it and deletes the entry.
        if (cached->inUse) {
            cached->dropped = true;
        } else {
            sqlite3_finalize(cached->statement);
            delete cached;
        }
    }
    m_cache.clear();
}

void SqliteConnection::run(const QString &sql, std::initializer_list<QVariant> values)
{
    SqliteStatement statement = prepare(sql, values);
    // Stepping to the end makes the whole statement run; rows it answers are discarded.
    while (statement.next()) { }
}

qint64 SqliteConnection::changes() const
{
    return m_db ? sqlite3_changes64(m_db) : 0;
}

SqliteStatement::SqliteStatement(const SqliteConnection &connection, sqlite3_stmt *statement)
    : m_connection(&connection), m_statement(statement)
{
}

// Borrows the statement from the cache. The mark makes prepare() compile a separate one if the
// same text is asked for meanwhile.
SqliteStatement::SqliteStatement(const SqliteConnection &connection, CachedStatement &cached)
    : m_connection(&connection), m_statement(cached.statement), m_cached(&cached)
{
    cached.inUse = true;
}

SqliteStatement::~SqliteStatement()
{
    // With no cache entry the statement is owned here. A moved-from object also comes this way,
    // and finalizing null does nothing.
    if (!m_cached) {
        sqlite3_finalize(m_statement);
        return;
    }
    if (m_cached->dropped) {
        sqlite3_finalize(m_statement);
        delete m_cached;
        return;
    }
    // Ready for its next use: no row pending (which would keep a read open)
    // and no value left bound from this one.
    sqlite3_reset(m_statement);
    sqlite3_clear_bindings(m_statement);
    m_cached->inUse = false;
}

SqliteStatement::SqliteStatement(SqliteStatement &&other) noexcept
    : m_connection(other.m_connection), m_statement(other.m_statement), m_cached(other.m_cached)
{
    // Emptying the source leaves one object to finalize the statement or give it back; the cache
    // entry stays marked in use across the move.
    other.m_statement = nullptr;
    other.m_cached = nullptr;
}

void SqliteStatement::bind(int position, const QVariant &value)
{
    int rc = SQLITE_OK;
    // In Qt 6 a null QString inside a QVariant does not make the variant null, so it is bound as
    // empty text; only a QVariant without a value becomes NULL.
    if (value.isNull()) {
        rc = sqlite3_bind_null(m_statement, position);
    } else {
        switch (value.typeId()) {
        case QMetaType::Bool:
            rc = sqlite3_bind_int(m_statement, position, value.toBool() ? 1 : 0);
            break;
        case QMetaType::Int:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::Long:
            rc = sqlite3_bind_int64(m_statement, position, value.toLongLong());
            break;
        case QMetaType::Double:
            rc = sqlite3_bind_double(m_statement, position, value.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray bytes = value.toByteArray();
            // SQLITE_TRANSIENT makes the engine copy the bytes, which are gone when this block
            // ends.
            rc = sqlite3_bind_blob64(m_statement, position, bytes.constData(),
                static_cast<sqlite3_uint64>(bytes.size()), SQLITE_TRANSIENT);
            break;
        }
        default: {
            // A type without a case above, such as ULongLong or a date, is bound as the text
            // toString() gives.
            const QByteArray text = value.toString().toUtf8();
            rc = sqlite3_bind_text64(m_statement, position, text.constData(),
                static_cast<sqlite3_uint64>(text.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
            break;
        }
        }
    }
    if (rc != SQLITE_OK)
        m_connection->raise(rc);
}

void SqliteStatement::bindUtf8(int position, QByteArrayView text)
{
    // SQLITE_STATIC means no copy: the caller's buffer must stay unchanged until the parameter is
    // bound again or the statement is destroyed. A null pointer would bind NULL, so a null view is
    // turned into empty text.
    const int rc = sqlite3_bind_text64(m_statement, position, text.isNull() ? "" : text.data(),
        static_cast<sqlite3_uint64>(text.size()), SQLITE_STATIC, SQLITE_UTF8);
    if (rc != SQLITE_OK)
        m_connection->raise(rc);
}

// After a false answer, another call starts the statement over with the same values, so loops must
// stop at the first false.
bool SqliteStatement::next()
{
    const int rc = sqlite3_step(m_statement);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // raise() throws on every call, so the function does not end here without a value.
    m_connection->raise(rc);
}

int SqliteStatement::columnCount() const
{
    return sqlite3_column_count(m_statement);
}

QString SqliteStatement::columnName(int column) const
{
    return QString::fromUtf8(sqlite3_column_name(m_statement, column));
}

bool SqliteStatement::isNull(int column) const
{
    // Ask this before text() or utf8() on the same column, as the type is undefined after a
    // conversion.
    return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}

QString SqliteStatement::declaredType(int column) const
{
    const char *type = sqlite3_column_decltype(m_statement, column);
    // Expressions have no declared type and give an empty string. Upper case lets a column
    // declared as boolean match BOOLEAN.
    return type ? QString::fromUtf8(type).toUpper() : QString();
}

QString SqliteStatement::text(int column) const
{
    const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
    // The size is asked for after the text, since fetching the text may convert the value and
    // change its length. Using it keeps text beyond an embedded zero byte.
    const int size = sqlite3_column_bytes(m_statement, column);
    return bytes ? QString::fromUtf8(bytes, size) : QString();
}

// The view points into the engine's memory and ends with the next step, reset or finalize, or a
// conversion of the same column; copy what must last longer.
QByteArrayView SqliteStatement::utf8(int column) const
{
    const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
    return QByteArrayView(bytes, sqlite3_column_bytes(m_statement, column));
}

qint64 SqliteStatement::integer(int column) const
{
    // NULL reads as 0, so callers that must tell them apart ask isNull() first.
    return sqlite3_column_int64(m_statement, column);
}

QVariant SqliteStatement::value(int column) const
{
    switch (sqlite3_column_type(m_statement, column)) {
    case SQLITE_NULL:
        return {};
    case SQLITE_INTEGER:
        // SQLite stores booleans as integers, so only the declared type tells them apart: 1 in a
        // BOOLEAN column gives true, while a computed 1 stays a number.
        if (declaredType(column) == QLatin1String("BOOLEAN"))
            return QVariant(integer(column) != 0);
        return QVariant(static_cast<qlonglong>(integer(column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(m_statement, column));
    case SQLITE_BLOB: {
        const auto *bytes = static_cast<const char *>(sqlite3_column_blob(m_statement, column));
        return QVariant(QByteArray(bytes, sqlite3_column_bytes(m_statement, column)));
    }
    default:
        return QVariant(text(column));
    }
}

SqliteTransaction::SqliteTransaction(SqliteConnection &connection) : m_connection(connection)
{
    // Savepoints nest where BEGIN does not. The name can repeat, as RELEASE and ROLLBACK TO act on
    // the most recent one; only releasing the outermost, with no other transaction open, commits
    // to the file.
    m_connection.run(QStringLiteral("SAVEPOINT sentrel_transaction"));
}

SqliteTransaction::~SqliteTransaction()
{
    // ROLLBACK TO undoes the changes but leaves the savepoint open, so RELEASE must follow. The
    // engine is called directly and its result ignored, because run() could throw from a
    // destructor.
    if (m_open && m_connection.handle())
        sqlite3_exec(m_connection.handle(),
            "ROLLBACK TO sentrel_transaction; RELEASE sentrel_transaction", nullptr, nullptr,
            nullptr);
}

void SqliteTransaction::commit()
{
    m_connection.run(QStringLiteral("RELEASE sentrel_transaction"));
    // Cleared only after RELEASE succeeds: if it throws, the destructor still rolls back.
    m_open = false;
}

} // namespace sentrel
