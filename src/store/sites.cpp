// Site records: adding, saving and deleting sites, reading them, the due sites
// and the next-due answer, state, counters and the reference text.
#include "store/store.h"

#include "base/clock.h"
#include "base/timestamp.h"
#include "store/store_error.h"

namespace sentrel {

namespace {

const QString defaultSiteUrl = QStringLiteral("http://localhost");

} // namespace

qint16 m::addSite()
{
    SqliteStatement next = m_conn.prepare(QStringLiteral("select max(idSite)+1 as mid from sites"));
    next.next();
    const qint64 id = next.isNull(0) ? 1 : next.integer(0);
    if (id > maxId)
        throw StoreError(StoreError::Kind::Limit, 0,
            QStringLiteral("No more sites can be added: site ids end at %1").arg(maxId));
    m_conn.run(QStringLiteral("insert into sites (idSite,url,method,active,tInterval)"
                              " values (?, ?, 'GET', true, 10)"),
        {id, defaultSiteUrl});
    return static_cast<qint16>(id);
}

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

void m::deleteSite(qint16 idSite)
{
    SqliteTransaction transaction(m_conn);
    m_conn.run(QStringLiteral("delete from sites where idsite = ?"), {idSite});
    m_conn.run(QStringLiteral("delete from postvars where idsite = ?"), {idSite});
    transaction.commit();
}

std::optional<Site> m::site(qint16 idSite)
{
    SqliteStatement statement
        = m_conn.prepare(selectSites(QStringLiteral(" where idSite = ?")), {idSite});
    if (!statement.next())
        return std::nullopt;
    return readSite(statement);
}

QList<Site> m::sites()
{
    SqliteStatement statement = m_conn.prepare(selectSites(QString()));
    return readSites(statement);
}

QString m::dueSitesCondition(qint16 mode)
{
    return mode == 0
        ? QStringLiteral(" where datediff('n',[lastChecked],now()) >= tInterval AND active = true"
                         " ORDER BY idSite")
        : QStringLiteral(" where active = true ORDER BY idSite");
}

QList<Site> m::dueSites(qint16 mode)
{
    SqliteStatement statement = m_conn.prepare(selectSites(dueSitesCondition(mode)));
    return readSites(statement);
}

QVariantList m::getMinWaitTime()
{
    SqliteStatement statement
        = m_conn.prepare(QStringLiteral("SELECT idsite,url,tInterval*60 AS tlc,"
                                        " (tinterval*60)-datediff('s',[lastChecked],?) AS mlc"
                                        " From sites Where Active = True ORDER BY mlc LIMIT 1"),
            {nowStored()});
    if (!statement.next())
        return {QVariant(), 0, QString(), 0, 0};
    return {QVariant(), statement.value(0).toInt(), statement.text(1), statement.value(2),
        statement.value(3)};
}

QString m::nowStored() const
{
    return timestamp::toStored(m_clock.nowUtc());
}

bool m::readBoolean(const QString &sql, qint16 idSite)
{
    SqliteStatement statement = m_conn.prepare(sql, {idSite});
    return statement.next() && statement.integer(0) != 0;
}

bool m::getActive(qint16 idSite)
{
    return readBoolean(QStringLiteral("select Active from sites where idSite = ?"), idSite);
}

bool m::getStatus(qint16 idSite)
{
    return readBoolean(QStringLiteral("select status from sites where idSite = ?"), idSite);
}

bool m::setStatus(qint16 idSite, bool status)
{
    m_conn.run(QStringLiteral("update sites set status = ? where idSite = ?"), {status, idSite});
    return true;
}

bool m::clearCounters(qint16 idSite)
{
    if (idSite >= 0)
        m_conn.run(
            QStringLiteral("update sites set success=0,failure=0 where idSite = ?"), {idSite});
    else
        m_conn.run(QStringLiteral("update sites set success=0,failure=0"));
    return true;
}

void m::updateStatusCounter(qint16 idSite, bool status)
{
    // A counter holds 16 bits: it stays at its ceiling instead of overflowing.
    m_conn.run(status
            ? QStringLiteral("update sites set success = min(success + 1, ?) where idsite = ?")
            : QStringLiteral("update sites set failure = min(failure + 1, ?) where idsite = ?"),
        {maxCount, idSite});
}

void m::updateContentCompare(qint16 idSite, const QString &content_compare)
{
    m_conn.run(QStringLiteral("update sites set content_compare = ? where idsite = ?"),
        {content_compare, idSite});
}

QString m::getContentCompare(qint16 idSite)
{
    SqliteStatement statement = m_conn.prepare(
        QStringLiteral("select content_compare from sites where idsite = ?"), {idSite});
    return statement.next() ? statement.text(0) : QString();
}

QString m::getContentRuntime(qint16 idSite)
{
    SqliteStatement statement = m_conn.prepare(
        QStringLiteral("select content_runtime from sites where idsite = ?"), {idSite});
    return statement.next() ? statement.text(0) : QString();
}

} // namespace sentrel
