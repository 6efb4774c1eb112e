// The check log.
#include "store/store.h"

#include "store/log_hours.h"
#include "store/sqlite_connection.h"

namespace sentrel {

void m::writeLog(qint16 idSite, const QString &url, bool status, qint32 errCode,
    const QString &errDescription, const QString &content, const CheckMeasures &measures)
{
    insertLog(idSite, url, status, errCode, errDescription, content.toUtf8(), measures);
}

void m::insertLog(qint16 idSite, const QString &url, bool status, qint32 errCode,
    const QString &errDescription, QByteArrayView content, const CheckMeasures &measures)
{
    if (!settings().logChecks)
        return;
    SqliteStatement insert = m_conn.prepare(
        QStringLiteral("insert into log (idSite,url,status,errCode,errDescription,content,"
                       "dateStamp,responseMs,httpStatus,certDays)"
                       " values (?1, ?2, ?3, ?4, ?5, ?9, now(), ?6, ?7, ?8)"),
        {idSite, url, status, errCode, errDescription, sqlValue(measures.responseMs),
            sqlValue(measures.httpStatus), sqlValue(measures.certDays)});
    insert.bindUtf8(9, content);
    insert.next();
}

void m::setCertWarned(qint16 idSite, const QDate &day)
{
    m_conn.run(QStringLiteral("update sites set certWarned = ? where idSite = ?"),
        {day.toString(Qt::ISODate), idSite});
}

void m::clearLog()
{
    SqliteTransaction transaction(m_conn);
    m_conn.run(QStringLiteral("delete from log"));
    log_hours::clear(m_conn);
    transaction.commit();
}

} // namespace sentrel
