/*
 * Holds the store's SQLite connection open for as long as the object lives: the constructor
 * resolves the directory, opens the database file in it and brings the schema up, and the
 * destructor closes it. The open comes first because schema::ensure works on the open connection.
 * Messages go to a handler when one is set, else to the Qt warning log.
 */
#include "store/m.h"

#include "store/clock.h"
#include "store/schema.h"
#include "store/sql_functions.h"

#include <QDebug>
#include <QDir>

namespace sentrel {

namespace {

const QString databaseFileName = QStringLiteral("sentrel.db");

} // namespace

m::m(const QString &programDirectory, const PasswordProtector &protector, const Clock &clock)
    : m_programDirectory(QDir(programDirectory).absolutePath()),
      m_databasePath(databasePathIn(m_programDirectory)),
      m_connectionString(m_databasePath),
      m_protector(protector),
      m_clock(clock)
{
    openConnection();
    schema::ensure(m_conn);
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
        // every commit, so a check that was recorded stays recorded.
        m_conn.execute(QStringLiteral("PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL;"
                                      " PRAGMA busy_timeout = 2000;"));
        registerSqlFunctions(m_conn.handle(), m_clock);
    } catch (...) {
        // A constructor that throws gets no destructor call, so the half-prepared connection is
        // closed here before the error goes on to the caller.
        m_conn.close();
        throw;
    }
}

void m::closeConnection()
{
    m_conn.close();
}

} // namespace sentrel
