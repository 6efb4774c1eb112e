// The store's text calls: its original interface, as it takes and answers
// texts, arrays of texts and loose values. Each one is said in the typed
// calls and the text adapter (site_array.h); testSite is beside the check's
// judgement in check_result.cpp.
#include "store/store.h"

#include "base/clock.h"
#include "store/settings_keys.h"
#include "store/site_rows.h"
#include "store/text_files.h"

namespace sentrel {

void m::updateSites(qint16 idSite, const QString &url, const QString &method, bool Active,
    qint16 tInterval, bool alertEmail, const QString &email, const QString &sUserName,
    const QString &sPassWord)
{
    Site site;
    site.id = idSite;
    site.url = url;
    site.method = method;
    site.active = Active;
    site.interval = tInterval;
    site.alertEmail = alertEmail;
    site.email = email;
    site.userName = sUserName;
    site.password = sPassWord;
    // This older form of the save does not name the compare rule: it stays.
    if (const std::optional<Site> stored = this->site(idSite))
        site.compare = stored->compare;
    saveSite(site);
}

TextArray m::getArraySites(qint16 idSite)
{
    if (idSite > 0) {
        SqliteStatement statement = m_conn.prepare(
            site_rows::selectArrayFields(QStringLiteral(" where idSite = ?")), {idSite});
        return siteArrayOf(statement, m_protector);
    }
    SqliteStatement statement = m_conn.prepare(site_rows::selectArrayFields(QString()));
    return siteArrayOf(statement, m_protector);
}

TextArray m::getArraySitesActiveTrue(qint16 w)
{
    SqliteStatement statement
        = site_rows::prepareDue(m_conn, true, w, m_clock.nowUtc(), m_sites.futureChecksCountFrom());
    return siteArrayOf(statement, m_protector);
}

bool m::getActive(qint16 idSite)
{
    return m_sites.active(idSite);
}

bool m::getStatus(qint16 idSite)
{
    return m_sites.status(idSite);
}

bool m::setStatus(qint16 idSite, bool status)
{
    m_sites.setStatus(idSite, status);
    return true;
}

void m::updateStatusCounter(qint16 idSite, bool status)
{
    m_sites.countCheck(idSite, status);
}

TextArray m::getPostVars(qint16 idSite)
{
    return postVarArrayOf(postVars(idSite));
}

QVariant m::getControl(const QString &field)
{
    return m_settings.value(settings::lookup(field)).value_or(QString());
}

void m::setControl(const QString &field, const QVariant &value)
{
    const settings::Key &key = settings::lookup(field);
    QVariant stored = value;
    if (key.type() == settings::KeyType::Flag)
        stored = QVariant(value.toBool());
    else if (!value.isNull())
        stored = QVariant(value.toString());
    m_settings.setValue(key, stored);
}

void m::writeLog(qint16 idSite, const QString &url, bool status, qint32 errCode,
    const QString &errDescription, const QString &content, const CheckMeasures &measures)
{
    m_log.add(idSite, url, status, errCode, errDescription, content.toUtf8(), measures);
}

void m::saveFileB(const QString &fname, const QByteArray &sContent)
{
    text_files::writeBytes(fname, sContent);
}

} // namespace sentrel
