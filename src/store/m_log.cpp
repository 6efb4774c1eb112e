// The check log.
#include "store/m.h"

namespace sentrel {

void m::writeLog(qint16 idSite, const QString &url, bool status, qint32 errCode,
    const QString &errDescription, const QString &content)
{
    if (!settings().logChecks)
        return;
    m_conn.run(QStringLiteral("insert into log (idSite,url,status,errCode,errDescription,content,"
                              "dateStamp) values (?, ?, ?, ?, ?, ?, now())"),
        {idSite, url, status, errCode, errDescription, content});
}

void m::clearLog()
{
    m_conn.run(QStringLiteral("delete from log"));
}

} // namespace sentrel
