#include "store/schema.h"

#include "store/sqlite_connection.h"

namespace sentrel::schema {

namespace {

bool tableExists(SqliteConnection &connection, const QString &name)
{
    SqliteStatement statement = connection.prepare(
        QStringLiteral(
            "select 1 from sqlite_master where type = 'table' and name = ? collate nocase"),
        {name});
    return statement.next();
}

// Ids and counters are 16-bit signed numbers throughout the program.
#define SENTREL_INT16(column) column " INTEGER CHECK (" column " BETWEEN -32768 AND 32767)"

const char *const createSites
    = "CREATE TABLE IF NOT EXISTS sites ("
      " idSite INTEGER PRIMARY KEY CHECK (idSite BETWEEN -32768 AND 32767),"
      " url TEXT,"
      " method TEXT DEFAULT 'GET',"
      " active BOOLEAN NOT NULL DEFAULT 1,"
      " " SENTREL_INT16("tInterval") " DEFAULT 10,"
                                     " lastChecked DATETIME NOT NULL DEFAULT '%1',"
                                     " alertEmail BOOLEAN NOT NULL DEFAULT 0,"
                                     " email TEXT,"
                                     " sUserName TEXT,"
                                     " sPassWord TEXT,"
                                     " status BOOLEAN NOT NULL DEFAULT 0,"
                                     " " SENTREL_INT16(
                                         "success") " NOT NULL DEFAULT 0,"
                                                    " " SENTREL_INT16(
                                                        "failure") " NOT NULL DEFAULT 0,"
                                                                   " content_compare TEXT,"
                                                                   " content_runtime TEXT)";

const char *const createLog = "CREATE TABLE IF NOT EXISTS log ("
                              " idSite INTEGER,"
                              " url TEXT,"
                              " status BOOLEAN,"
                              " errCode INTEGER,"
                              " errDescription TEXT,"
                              " content TEXT,"
                              " dateStamp DATETIME DEFAULT (CURRENT_TIMESTAMP))";

const char *const createControl
    = "CREATE TABLE control ("
      " id INTEGER PRIMARY KEY,"
      " email TEXT,"
      " smtp TEXT,"
      " audio TEXT,"
      " timeout INTEGER CHECK (timeout IS NULL OR typeof(timeout) = 'integer'),"
      " program TEXT,"
      " clogs BOOLEAN,"
      " creports BOOLEAN,"
      " cemail BOOLEAN,"
      " caudio BOOLEAN,"
      " cprogram BOOLEAN)";

// A new user's settings: 30-second time-out, logging and the periodic report on,
// every alert off until it is configured.
const char *const insertDefaultControl
    = "INSERT INTO control (id, email, smtp, audio, timeout, program,"
      " clogs, creports, cemail, caudio, cprogram)"
      " VALUES (1, '', '', '', 30, '', 1, 1, 0, 0, 0)";

#undef SENTREL_INT16

} // namespace

QString createPostVarsTable(const QString &tableName)
{
    return QStringLiteral("CREATE TABLE ") + tableName
        + QStringLiteral(" (idPostVars INTEGER PRIMARY KEY AUTOINCREMENT"
                         " CHECK (idPostVars BETWEEN 1 AND 32767),"
                         " idSite INTEGER NOT NULL CHECK (typeof(idSite) = 'integer'"
                         " AND idSite BETWEEN -32768 AND 32767),"
                         " pname TEXT,"
                         " pvalue TEXT)");
}

QString createPostVarsIndex(const QString &tableName)
{
    return QStringLiteral("CREATE INDEX ") + tableName + QStringLiteral("_idSite ON ") + tableName
        + QStringLiteral(" (idSite)");
}

void ensure(SqliteConnection &connection)
{
    SqliteTransaction transaction(connection);
    connection.execute(QString::fromLatin1(createSites).arg(QLatin1String(neverChecked)));
    connection.execute(QString::fromLatin1(createLog));
    // The report selects a day's rows by a range of dateStamp.
    connection.execute(
        QStringLiteral("CREATE INDEX IF NOT EXISTS log_dateStamp ON log (dateStamp)"));
    if (!tableExists(connection, QStringLiteral("postVars"))) {
        connection.execute(createPostVarsTable(QStringLiteral("postVars")));
        connection.execute(createPostVarsIndex(QStringLiteral("postVars")));
    }
    if (!tableExists(connection, QStringLiteral("control"))) {
        connection.execute(QString::fromLatin1(createControl));
        connection.execute(QString::fromLatin1(insertDefaultControl));
    }
    transaction.commit();
}

} // namespace sentrel::schema
