// Judging one fetched page: up when it equals the site's reference text exactly.
#include "store/m.h"

namespace sentrel {

namespace {

// A failure text as a check that got no page once stored it as the reference:
// "11:" and the control's one-line reason, or "ERROR". Read as the engine holds it.
bool isFailureText(QByteArrayView reference)
{
    if (reference == "ERROR")
        return true;
    return reference.startsWith("11:") && !reference.contains('\n') && !reference.contains('\r');
}

} // namespace

bool m::testSite(
    qint16 idSite, const QString &content_runtime, qint32 errCode, const QString &errDescription)
{
    // One transaction: the page, the log row and the time of the check are
    // recorded together or not at all.
    SqliteTransaction transaction(m_conn);
    // The page as the database holds text, once: compared with the reference
    // as stored, and written from it.
    const QByteArray page = content_runtime.toUtf8();
    QString url;
    bool takesPage = false;
    bool same = false;
    {
        SqliteStatement site = m_conn.prepare(
            QStringLiteral("select url,content_compare from sites where idSite = ?"), {idSite});
        const bool found = site.next();
        const QByteArrayView reference = found ? site.utf8(1) : QByteArrayView();
        url = found ? site.text(0) : QString();
        // A check that got no page is down and leaves the reference alone; the
        // first page seen for a site becomes its reference, also in place of a
        // failure text that an older version stored as one.
        takesPage = errCode == 0 && errDescription.isEmpty()
            && (reference.isEmpty() || isFailureText(reference));
        same = reference == QByteArrayView(page);
    }
    const bool up = errCode == 0 && errDescription.isEmpty() && (takesPage || same);
    // The page (and a new reference) and the time of the check in one write of the row.
    SqliteStatement update = m_conn.prepare(takesPage
            ? QStringLiteral("update sites set content_compare = ?1, content_runtime = ?1,"
                             " lastChecked = ?2 where idsite = ?3")
            : QStringLiteral(
                "update sites set content_runtime = ?1, lastChecked = ?2 where idsite = ?3"));
    update.bindUtf8(1, page);
    update.bind(2, nowStored());
    update.bind(3, idSite);
    while (update.next()) { }
    writeLog(idSite, url, up, errCode, errDescription, up ? QString() : content_runtime);
    transaction.commit();
    return up;
}

} // namespace sentrel
