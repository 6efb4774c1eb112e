// The sites table: adding, saving and deleting sites, reading them, the due
// sites and the next-due answer, state, counters and the reference text.
#include "store/sites.h"

#include "base/certificate_fingerprint.h"
#include "base/clock.h"
#include "base/timestamp.h"
#include "store/site_passwords.h"
#include "store/site_rows.h"
#include "store/sqlite_connection.h"
#include "store/store_error.h"

#include <QSet>
#include <QStringList>

namespace sentrel {

namespace {

const QString defaultSiteUrl = QStringLiteral("http://localhost");

} // namespace

// The table keeps references, so the connection, the protector, the passwords and the clock must
// all outlive it.
SiteTable::SiteTable(SqliteConnection &connection, const PasswordProtector &protector,
    SitePasswords &passwords, const Clock &clock)
    : m_conn(connection), m_protector(protector), m_passwords(passwords), m_clock(clock)
{
}

// The new id is one above the highest in the table: with ids 1, 2 and 5 the next is 6. Gaps lower
// down are not filled, but an id that was the highest is given out again once its row is deleted.
qint16 SiteTable::add()
{
    SqliteStatement next = m_conn.prepare(QStringLiteral("select max(idSite)+1 as mid from sites"));
    next.next();
    // max() over an empty table still answers one row, holding NULL, so the first site gets id 1.
    const qint64 id = next.isNull(0) ? 1 : next.integer(0);
    // The check is made on 64 bits, before the cast: with id 32767 taken, the next would be 32768,
    // which wraps to a negative number as a qint16.
    if (id > maxId)
        throw StoreError(StoreError::Kind::Limit, 0,
            QStringLiteral("No more sites can be added: site ids end at %1").arg(maxId));
    m_conn.run(QStringLiteral("insert into sites (idSite,url,method,active,tInterval)"
                              " values (?, ?, 'GET', true, 10)"),
        {id, defaultSiteUrl});
    return static_cast<qint16>(id);
}

std::optional<Site> SiteTable::find(qint16 idSite)
{
    SqliteStatement statement
        = m_conn.prepare(site_rows::select(QStringLiteral(" where idSite = ?")), {idSite});
    if (!statement.next())
        return std::nullopt;
    return site_rows::read(statement, m_protector);
}

// The condition is joined to the statement as text and no values are bound here, so it must not
// count on a parameter.
QList<Site> SiteTable::readAll(const QString &conditionAndOrder)
{
    SqliteStatement statement = m_conn.prepare(site_rows::select(conditionAndOrder));
    return site_rows::readAll(statement, m_protector);
}

QList<Site> SiteTable::all()
{
    return readAll(QString());
}

QList<Site> SiteTable::due(qint16 mode)
{
    // The two times differ once the clock has been set back: due times are measured at the present
    // time, while a last check in the future counts from the remembered moment.
    SqliteStatement statement
        = site_rows::prepareDue(m_conn, false, mode, m_clock.nowUtc(), futureChecksCountFrom());
    return site_rows::readAll(statement, m_protector);
}

// Saving updates an existing row; an id with no row changes nothing and raises nothing. Status,
// counters, trustedCert and certWarned are left alone, as they have their own setters.
void SiteTable::save(const Site &site)
{
    // Checked before the update, so a refused save leaves the stored row as it was.
    if (const QString loop = dependencyLoop(site.id, site.dependsOn); !loop.isEmpty())
        throw StoreError(StoreError::Kind::Limit, 0, loop);
    // The values are bound by position: 28 columns, then the id for the condition. A column added
    // here needs its value at the same place in the list, or each later value lands in the wrong
    // column.
    m_conn.run(QStringLiteral("update sites set url = ?, method = ?, active = ?, tInterval = ?,"
                              " alertEmail = ?, email = ?, sUserName = ?, sPassWord = ?,"
                              " compareMode = ?, comparePattern = ?, compareTrim = ?,"
                              " downAfter = ?, alertRecovery = ?, alertRepeat = ?, tags = ?,"
                              " headers = ?, authKind = ?, clientCert = ?, clientCertPassWord = ?,"
                              " timeoutSeconds = ?, followRedirects = ?, expectStatus = ?,"
                              " useProxy = ?, dependsOn = ?, alertNewError = ?,"
                              " upAfter = ?, slowAfterMs = ?, alertSlow = ?"
                              " WHERE idSite = ?"),
        {site.url, site.method, site.active, site.interval, site.alertEmail, site.email,
            site.userName, m_passwords.toStore(site.id, site.password),
            compareModeName(site.compare.mode), site.compare.pattern, site.compare.trim,
            site.downAfter, site.alertRecovery, site.alertRepeat, site.tags,
            m_passwords.headersToStore(site.id, site.request->headers),
            site.bearer() ? QStringLiteral("bearer") : QStringLiteral("basic"),
            site.request->clientCert,
            m_passwords.certPassWordToStore(site.id, site.request->clientCertPassWord),
            site.request->timeoutSeconds, site.request->followRedirects,
            site.request->expectStatus, site.request->useProxy,
            site.dependsOn ? QVariant(*site.dependsOn) : QVariant(), site.alertNewError,
            site.upAfter, site.slowAfterMs, site.alertSlow, site.id});
}

QString SiteTable::dependencyLoop(qint16 idSite, std::optional<qint16> dependsOn)
{
    // Follows the chain as stored; a site met twice on it (a loop among
    // other sites, made by hand) ends it as a site that depends on none does.
    if (dependsOn == idSite)
        return QStringLiteral("A site cannot depend on itself.");
    // For site 1 set to depend on 2, where 2 (url A) depends on 3 (url B) and 3 on 1, the chain
    // becomes A, B, "this site", and the message ends in "(A depends on B depends on this site)".
    QStringList chain;
    // Each pass adds a new id or leaves, so the walk ends even when the stored rows form a circle
    // that does not include this site.
    QSet<qint16> seen{idSite};
    std::optional<qint16> next = dependsOn;
    while (next) {
        if (*next == idSite) {
            chain << QStringLiteral("this site");
            // The chain has a url before "this site", since direct self-dependence was answered
            // above. Both texts go in with one arg call, so a "%2" inside a url is not taken for a
            // placeholder.
            return QStringLiteral("This site cannot depend on %1: that makes a loop (%2).")
                .arg(chain.constFirst(), chain.join(QStringLiteral(" depends on ")));
        }
        if (seen.contains(*next))
            break;
        seen.insert(*next);
        SqliteStatement parent = m_conn.prepare(
            QStringLiteral("select url, dependsOn from sites where idSite = ?"), {*next});
        // A dependsOn that points at no row ends the chain and is accepted.
        if (!parent.next())
            break;
        chain << parent.text(0);
        next = parent.isNull(1) ? std::nullopt
                                : std::optional(static_cast<qint16>(parent.integer(1)));
    }
    return QString();
}

void SiteTable::setTrustedCert(qint16 idSite, const QString &fingerprint)
{
    const QString stored = canonicalFingerprint(fingerprint);
    // Blank input clears the stored fingerprint. An empty canonical form from input that was not
    // blank means it could not be read, and is refused rather than stored as a clearing.
    if (stored.isEmpty() && !fingerprint.trimmed().isEmpty())
        throw StoreError(StoreError::Kind::Limit, 0,
            QStringLiteral("\"%1\" is not a SHA-256 fingerprint").arg(fingerprint.left(120)));
    m_conn.run(
        QStringLiteral("update sites set trustedCert = ? where idSite = ?"), {stored, idSite});
}

void SiteTable::remove(qint16 idSite)
{
    m_conn.run(QStringLiteral("delete from sites where idsite = ?"), {idSite});
    // A page row left behind would become the reference text of a later site that add() gives the
    // same id.
    m_conn.run(QStringLiteral("delete from sitePages where idSite = ?"), {idSite});
    // No site waits on one that is gone, nor on the next site given its id.
    m_conn.run(QStringLiteral("update sites set dependsOn = null where dependsOn = ?"), {idSite});
}

void SiteTable::setColumn(const QList<qint16> &ids, Column column, const QVariant &value)
{
    // Indexed by Column, so the names must stay in the order of that enum. A column name cannot be
    // a bound parameter, which is why it is put into the text.
    static const char *const names[] = {"active", "tInterval", "tags"};
    const QString sql = QStringLiteral("update sites set %1 = ? where idSite = ?")
                            .arg(QLatin1String(names[static_cast<int>(column)]));
    // The text is the same for each id, so the connection can lend out one compiled statement
    // again and again.
    for (const qint16 id : ids)
        m_conn.run(sql, {value, id});
}

QList<qint16> SiteTable::withPassword()
{
    return idsWithText("sPassWord");
}

QList<qint16> SiteTable::withClientCertPassWord()
{
    return idsWithText("clientCertPassWord");
}

QList<qint16> SiteTable::idsWithText(const char *column)
{
    // NULL and empty text both count as nothing saved. The stored text is only tested, not
    // decrypted, and the ids come in no promised order.
    SqliteStatement statement
        = m_conn.prepare(QStringLiteral("select idSite from sites where coalesce(%1, '') <> ''")
                             .arg(QLatin1String(column)));
    QList<qint16> ids;
    while (statement.next())
        ids.append(static_cast<qint16>(statement.integer(0)));
    return ids;
}

// Seconds until due are the interval less the seconds since the last check: 10 minutes and a check
// 540 seconds ago leave 60, one 700 seconds ago leaves -100. A site without a last check gets
// NULL, which SQLite sorts before numbers, so it comes first, with an empty value at index 4.
QVariantList SiteTable::nextDue()
{
    // Read every second: a last check in the future is looked for only once
    // the clock has been seen going back, so that the plain read stays cheap.
    const QString now = timestamp::toStored(m_clock.nowUtc());
    const QString select = QStringLiteral("SELECT idsite,url,tInterval*60 AS tlc,"
                                          " (tinterval*60)-datediff('s',");
    const QString rest
        = QStringLiteral(",?1) AS mlc From sites Where Active = True ORDER BY mlc LIMIT 1");
    // Say the clock went back to 12:00:00, a 5 minute site has 13:00:00 stored and it is now
    // 12:02:00. Counted from 12:00:00 the site is due in 180 seconds; from the stored time it
    // would be 3780. The plain read has no ?2, so it binds one value only.
    SqliteStatement statement = m_setBackAt.isValid()
        ? m_conn.prepare(select + site_rows::lastCheckCountedFrom() + rest,
              {now, timestamp::toStored(m_setBackAt)})
        : m_conn.prepare(select + QStringLiteral("[lastChecked]") + rest, {now});
    // With no active site the list keeps its five entries, so callers can index it without
    // checking its size; id 0 marks the case, as add() starts at 1.
    if (!statement.next())
        return {QVariant(), 0, QString(), 0, 0};
    return {QVariant(), statement.value(0).toInt(), statement.text(1), statement.value(2),
        statement.value(3)};
}

void SiteTable::clockSetBack()
{
    // The moment is kept fixed so that the interval of a site with a future check runs down from
    // it; counting from the present at each read would leave the full interval every time.
    m_setBackAt = m_clock.nowUtc();
}

QDateTime SiteTable::futureChecksCountFrom() const
{
    return m_setBackAt.isValid() ? m_setBackAt : m_clock.nowUtc();
}

bool SiteTable::readFlag(const QString &sql, qint16 idSite)
{
    SqliteStatement statement = m_conn.prepare(sql, {idSite});
    // A NULL column reads as integer 0, so it answers false just as a missing row does.
    return statement.next() && statement.integer(0) != 0;
}

bool SiteTable::active(qint16 idSite)
{
    return readFlag(QStringLiteral("select Active from sites where idSite = ?"), idSite);
}

bool SiteTable::status(qint16 idSite)
{
    return readFlag(QStringLiteral("select status from sites where idSite = ?"), idSite);
}

void SiteTable::setStatus(qint16 idSite, bool status)
{
    m_conn.run(QStringLiteral("update sites set status = ? where idSite = ?"), {status, idSite});
}

void SiteTable::clearCounters(qint16 idSite)
{
    // Zero counts as an id here, not as a request for every site.
    if (idSite >= 0)
        m_conn.run(
            QStringLiteral("update sites set success=0,failure=0 where idSite = ?"), {idSite});
    else
        m_conn.run(QStringLiteral("update sites set success=0,failure=0"));
}

void SiteTable::countCheck(qint16 idSite, bool up)
{
    // The two-argument min holds the counter at its limit: 32767 + 1 is cut back to 32767.
    m_conn.run(up
            ? QStringLiteral("update sites set success = min(success + 1, ?) where idsite = ?")
            : QStringLiteral("update sites set failure = min(failure + 1, ?) where idsite = ?"),
        {maxCount, idSite});
}

void SiteTable::setCertWarned(qint16 idSite, const QDate &day)
{
    // Stored as text such as 2024-03-09; an invalid date gives empty text.
    m_conn.run(QStringLiteral("update sites set certWarned = ? where idSite = ?"),
        {day.toString(Qt::ISODate), idSite});
}

// The conflict clause needs idSite to be unique in sitePages. An existing row keeps its
// content_runtime, as only content_compare is replaced.
void SiteTable::setReference(qint16 idSite, const QString &content_compare)
{
    // A page row only for a site that exists, as the update of a site row did.
    m_conn.run(QStringLiteral("insert into sitePages (idSite, content_compare)"
                              " select idSite, ?1 from sites where idSite = ?2"
                              " on conflict(idSite) do update set content_compare = ?1"),
        {content_compare, idSite});
}

QString SiteTable::readText(const QString &sql, qint16 idSite)
{
    SqliteStatement statement = m_conn.prepare(sql, {idSite});
    // A missing row and a NULL column both give an empty string.
    return statement.next() ? statement.text(0) : QString();
}

QString SiteTable::reference(qint16 idSite)
{
    return readText(
        QStringLiteral("select content_compare from sitePages where idSite = ?"), idSite);
}

QString SiteTable::lastPage(qint16 idSite)
{
    return readText(
        QStringLiteral("select content_runtime from sitePages where idSite = ?"), idSite);
}

} // namespace sentrel
