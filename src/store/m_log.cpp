// The check log.
#include "store/m.h"

namespace sentrel {

// The row's time comes from now() in the statement, not from the caller. The insert also fires the
// log_hours trigger, so with logging switched off the hourly totals stand still too.
void m::writeLog(qint16 idSite, const QString &url, bool status, qint32 errCode,
    const QString &errDescription, const QString &content, const CheckMeasures &measures)
{
    if (!settings().logChecks)
        return;
    m_conn.run(QStringLiteral("insert into log (idSite,url,status,errCode,errDescription,content,"
                              "dateStamp,responseMs,httpStatus,certDays)"
                              " values (?, ?, ?, ?, ?, ?, now(), ?, ?, ?)"),
        {idSite, url, status, errCode, errDescription, content, sqlValue(measures.responseMs),
            sqlValue(measures.httpStatus), sqlValue(measures.certDays)});
}

// The day is stored as ISO text, such as 2024-03-09; an invalid date becomes an empty text.
void m::setCertWarned(qint16 idSite, const QDate &day)
{
    m_conn.run(QStringLiteral("update sites set certWarned = ? where idSite = ?"),
        {day.toString(Qt::ISODate), idSite});
}

void m::clearLog()
{
    m_conn.run(QStringLiteral("delete from log"));
}

} // namespace sentrel
