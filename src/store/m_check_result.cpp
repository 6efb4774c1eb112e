// Judging one fetched page: up when it equals the site's reference text exactly.
#include "store/m.h"

namespace sentrel {

namespace {

// A failure text as a check that got no page once stored it as the reference:
// "11:" and the control's one-line reason, or "ERROR".
bool isFailureText(const QString &reference)
{
    if (reference == QLatin1String("ERROR"))
        return true;
    return reference.startsWith(QLatin1String("11:")) && !reference.contains(QLatin1Char('\n'))
        && !reference.contains(QLatin1Char('\r'));
}

} // namespace

bool m::testSite(qint16 idSite, const QString &content_runtime, qint32 errCode,
    const QString &errDescription, const CheckMeasures &measures)
{
    // One transaction: the page, the log row and the time of the check are
    // recorded together or not at all.
    SqliteTransaction transaction(m_conn);
    QString url;
    QString reference;
    {
        SqliteStatement site = m_conn.prepare(
            QStringLiteral("select url,method,content_compare from sites where idSite = ?"),
            {idSite});
        if (site.next()) {
            url = site.text(0);
            reference = site.text(2);
        }
    }
    // A check that got no page is down and leaves the reference alone; the
    // first page seen for a site becomes its reference, also in place of a
    // failure text that an older version stored as one.
    const bool gotPage = errCode == 0 && errDescription.isEmpty();
    if (gotPage && (reference.isEmpty() || isFailureText(reference))) {
        reference = content_runtime;
        m_conn.run(QStringLiteral("update sites set content_compare = ? WHERE idsite = ?"),
            {content_runtime, idSite});
    }
    m_conn.run(QStringLiteral("update sites set content_runtime = ? WHERE idsite = ?"),
        {content_runtime, idSite});
    const bool up = gotPage && content_runtime == reference;
    writeLog(idSite, url, up, errCode, errDescription, up ? QString() : content_runtime, measures);
    m_conn.run(QStringLiteral("update sites set lastChecked = ?, responseMs = ?, httpStatus = ?,"
                              " certDays = ? where idsite = ?"),
        {nowStored(), sqlValue(measures.responseMs), sqlValue(measures.httpStatus),
            sqlValue(measures.certDays), idSite});
    transaction.commit();
    return up;
}

} // namespace sentrel
