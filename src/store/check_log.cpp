// The check log.
#include "store/check_log.h"

#include "store/log_hours.h"
#include "store/settings_table.h"
#include "store/sqlite_connection.h"

namespace sentrel {

// Writes one row per check to the log table and empties that table together with its hourly
// totals. The settings are consulted at each add. That add opens no transaction itself, so its row
// commits or rolls back with one the caller has open.
CheckLog::CheckLog(SqliteConnection &connection, SettingsTable &settings)
    : m_conn(connection), m_settings(settings)
{
}

void CheckLog::add(qint16 idSite, const QString &url, bool status, qint32 errCode,
    const QString &errDescription, QByteArrayView content, const CheckMeasures &measures,
    bool maintenance, bool inconclusive)
{
    if (!m_settings.values().logChecks)
        return;
    // The list fills ?1 to ?8 in order, so responseMs is ?6 although now() precedes it; ?9 to ?11
    // are bound by number below.
    SqliteStatement insert = m_conn.prepare(
        QStringLiteral("insert into log (idSite,url,status,errCode,errDescription,content,"
                       "dateStamp,responseMs,httpStatus,certDays,maintenance,inconclusive)"
                       " values (?1, ?2, ?3, ?4, ?5, ?9, now(), ?6, ?7, ?8, ?10, ?11)"),
        {idSite, url, status, errCode, errDescription, sqlValue(measures.responseMs),
            sqlValue(measures.httpStatus), sqlValue(measures.certDays)});
    insert.bind(10, maintenance ? 1 : 0);
    insert.bind(11, inconclusive ? 1 : 0);
    insert.bindUtf8(9, content);
    insert.next();
}

void CheckLog::clear()
{
    // An error before the commit rolls back both deletes, so rows and totals cannot part.
    SqliteTransaction transaction(m_conn);
    m_conn.run(QStringLiteral("delete from log"));
    log_hours::clear(m_conn);
    transaction.commit();
}

} // namespace sentrel
