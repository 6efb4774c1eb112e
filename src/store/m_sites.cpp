// Site records: adding, saving and deleting sites, the site arrays, the due
// sites and the next-due answer, state, counters and the reference text.
#include "store/m.h"

#include "store/clock.h"
#include "store/store_error.h"
#include "store/timestamp.h"

#include <QHash>

#include <cstring>

namespace sentrel {

namespace {

// The order matters: readSiteArray finds the password by its position, siteColumn::sPassWord, and
// callers get the cells in this order. A column put in before sPassWord shifts it.
const QString siteFields = QStringLiteral(
    "idSite,url,method,active,tInterval,lastChecked,alertEmail,email,sUserName,sPassWord,"
    "status,success,failure");

const QString defaultSiteUrl = QStringLiteral("http://localhost");

// Short values (ids, intervals, counters, methods) repeat from row to row: they
// share one string each instead of each cell allocating its own.
class ShortTextPool
{
public:
    // Packs a text of up to 7 bytes into one 64-bit key, the length in the first byte and the text
    // after it, so a lookup needs no string of its own. On a little-endian machine "10" gives the
    // bytes 2, 0x31, 0x30, thus the key 0x303102. Longer texts do not fit and are made anew each
    // time.
    QString get(QByteArrayView utf8)
    {
        if (utf8.size() > 7)
            return QString::fromUtf8(utf8);
        // Starting from the length leaves the unused bytes zero, so equal texts give equal keys,
        // and the length keeps a text apart from the same one with zero bytes after it.
        quint64 key = static_cast<quint64>(utf8.size());
        std::memcpy(
            reinterpret_cast<char *>(&key) + 1, utf8.data(), static_cast<size_t>(utf8.size()));
        auto found = m_pool.constFind(key);
        if (found == m_pool.cend())
            found = m_pool.insert(key, QString::fromUtf8(utf8));
        return *found;
    }

private:
    QHash<quint64, QString> m_pool;
};

} // namespace

qint16 m::addSite()
{
    // On an empty table max() is null, and the first id is 1. Gaps are not filled: with ids 1 and
    // 5 the next is 6. If the highest site was deleted, its id is given out again.
    SqliteStatement next = m_conn.prepare(QStringLiteral("select max(idSite)+1 as mid from sites"));
    next.next();
    const qint64 id = next.isNull(0) ? 1 : next.integer(0);
    // Checked while the id is still 64 bits wide; narrowed first, an id past the limit could wrap
    // to a negative number.
    if (id > maxId)
        throw StoreError(StoreError::Kind::Limit, 0,
            QStringLiteral("No more sites can be added: site ids end at %1").arg(maxId));
    m_conn.run(QStringLiteral("insert into sites (idSite,url,method,active,tInterval)"
                              " values (?, ?, 'GET', true, 10)"),
        {id, defaultSiteUrl});
    return static_cast<qint16>(id);
}

// The password goes through passwordToStore, as the readers pass the stored column to unprotect.
// An id without a row changes nothing and raises no error here.
void m::updateSites(qint16 idSite, const QString &url, const QString &method, bool Active,
    qint16 tInterval, bool alertEmail, const QString &email, const QString &sUserName,
    const QString &sPassWord)
{
    m_conn.run(QStringLiteral("update sites set url = ?, method = ?, active = ?, tInterval = ?,"
                              " alertEmail = ?, email = ?, sUserName = ?, sPassWord = ?"
                              " WHERE idSite = ?"),
        {url, method, Active, tInterval, alertEmail, email, sUserName,
            passwordToStore(idSite, sPassWord), idSite});
}

void m::deleteSite(qint16 idSite)
{
    // The site and its post variables go together: a failure between the two deletes must not
    // leave variables that a later site with the same id would inherit.
    SqliteTransaction transaction(m_conn);
    m_conn.run(QStringLiteral("delete from sites where idsite = ?"), {idSite});
    m_conn.run(QStringLiteral("delete from postvars where idsite = ?"), {idSite});
    transaction.commit();
}

// Works out once per statement how each column is shown, then turns every row into display texts
// by that plan. The declared type decides first, the position second; a computed column has no
// declared type and is read as text unless it stands in the password's place.
TextArray m::readSiteArray(SqliteStatement &statement)
{
    const int fields = statement.columnCount();
    TextArray sites(fields);
    enum class Kind { Text, Boolean, DateTime, Password };
    QList<Kind> kinds;
    for (int i = 0; i < fields; ++i) {
        const QString type = statement.declaredType(i);
        // siteColumn counts from 1 and i from 0, hence the i + 1.
        kinds.append(type == QLatin1String("BOOLEAN") ? Kind::Boolean
                : type == QLatin1String("DATETIME")   ? Kind::DateTime
                : i + 1 == siteColumn::sPassWord      ? Kind::Password
                                                      : Kind::Text);
    }
    const QString null = QStringLiteral("NULL");
    const QString yes = QStringLiteral("True");
    const QString no = QStringLiteral("False");
    timestamp::GeneralTextFormatter dates;
    ShortTextPool shortTexts;
    while (statement.next()) {
        sites.beginRow();
        for (int i = 0; i < fields; ++i) {
            // Handled before the switch, so a null password is never passed to unprotect and a
            // null date never parsed.
            if (statement.isNull(i)) {
                sites.appendCell(null);
                continue;
            }
            switch (kinds[i]) {
            case Kind::Boolean:
                sites.appendCell(statement.integer(i) != 0 ? yes : no);
                break;
            case Kind::DateTime: {
                const QByteArrayView stored = statement.utf8(i);
                const auto seconds = timestamp::storedToEpochSeconds(
                    std::string_view(stored.data(), static_cast<size_t>(stored.size())));
                // A time that cannot be parsed is shown as it is stored, so one odd value does not
                // stop the whole list.
                sites.appendCell(seconds ? dates.format(*seconds) : QString::fromUtf8(stored));
                break;
            }
            case Kind::Password:
                sites.appendCell(m_protector.unprotect(statement.text(i)));
                break;
            case Kind::Text:
                sites.appendCell(shortTexts.get(statement.utf8(i)));
                break;
            }
        }
    }
    return sites;
}

TextArray m::getArraySites(qint16 idSite)
{
    QString sql = QStringLiteral("select ") + siteFields + QStringLiteral(" from sites");
    // An id of 0 or below asks for all sites, in whatever order SQLite yields them. An id that
    // does not exist gives an array without rows.
    if (idSite > 0) {
        SqliteStatement statement
            = m_conn.prepare(sql + QStringLiteral(" where idSite = ?"), {idSite});
        return readSiteArray(statement);
    }
    SqliteStatement statement = m_conn.prepare(sql);
    return readSiteArray(statement);
}

// With w at 0 these are the due sites: active, and at least tInterval minutes since the last
// check, so at an interval of 10 a difference of 9 waits and 10 is due. Any other w gives all
// active sites, due or not.
TextArray m::getArraySitesActiveTrue(qint16 w)
{
    const QString condition = w == 0
        ? QStringLiteral(" datediff('n',[lastChecked],now()) >= tInterval AND active = true ")
        : QStringLiteral(" active = true ");
    SqliteStatement statement = m_conn.prepare(QStringLiteral("SELECT ") + siteFields
        + QStringLiteral(" from sites where ") + condition + QStringLiteral(" ORDER BY idSite"));
    return readSiteArray(statement);
}

// Finds the active site whose check comes up soonest. mlc is the seconds left: an interval of 10
// minutes is 600, so a check 540 seconds ago leaves 60, and one 660 seconds ago gives -60. Overdue
// sites therefore sort first, the longest overdue ahead. The answer's first element stays empty;
// id, address, tlc and mlc follow.
QVariantList m::getMinWaitTime()
{
    SqliteStatement statement
        = m_conn.prepare(QStringLiteral("SELECT idsite,url,tInterval*60 AS tlc,"
                                        " (tinterval*60)-datediff('s',[lastChecked],?) AS mlc"
                                        " From sites Where Active = True ORDER BY mlc LIMIT 1"),
            {nowStored()});
    // Without an active site the list keeps its five elements, with id 0, so callers can index it
    // without checking its length.
    if (!statement.next())
        return {QVariant(), 0, QString(), 0, 0};
    return {QVariant(), statement.value(0).toInt(), statement.text(1), statement.value(2),
        statement.value(3)};
}

QString m::nowStored() const
{
    return timestamp::toStored(m_clock.nowUtc());
}

// The statement must take the site id as its one parameter and give the flag in its first column.
// A missing site reads as false, the same as a flag that is off.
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

// Returns true even when no site has this id.
bool m::setStatus(qint16 idSite, bool status)
{
    m_conn.run(QStringLiteral("update sites set status = ? where idSite = ?"), {status, idSite});
    return true;
}

bool m::clearCounters(qint16 idSite)
{
    // Here 0 counts as a site id and only a negative one means all sites, unlike getArraySites,
    // where 0 already means all.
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

// Replaces the reference that testSite compares pages with. If an empty text is stored, the next
// page fetched for the site becomes its reference.
void m::updateContentCompare(qint16 idSite, const QString &content_compare)
{
    m_conn.run(QStringLiteral("update sites set content_compare = ? where idsite = ?"),
        {content_compare, idSite});
}

// An unknown site and a site without a reference yet both give an empty string.
QString m::getContentCompare(qint16 idSite)
{
    SqliteStatement statement = m_conn.prepare(
        QStringLiteral("select content_compare from sites where idsite = ?"), {idSite});
    return statement.next() ? statement.text(0) : QString();
}

// The text of the last check as testSite stored it, which it does for failed checks too.
QString m::getContentRuntime(qint16 idSite)
{
    SqliteStatement statement = m_conn.prepare(
        QStringLiteral("select content_runtime from sites where idsite = ?"), {idSite});
    return statement.next() ? statement.text(0) : QString();
}

SiteRequest m::getSiteRequest(qint16 idSite)
{
    SqliteStatement statement = m_conn.prepare(
        QStringLiteral("select url,method,sUserName,sPassWord from sites where idsite = ?"),
        {idSite});
    if (!statement.next())
        return {};
    // The password leaves here unprotected, ready for the request, so the result should not be
    // logged or stored as it is.
    return {statement.text(0), statement.text(1), statement.text(2),
        m_protector.unprotect(statement.text(3))};
}

SiteAlert m::getSiteAlert(qint16 idSite)
{
    SqliteStatement statement = m_conn.prepare(
        QStringLiteral("select url,alertEmail,email from sites where idSite = ?"), {idSite});
    if (!statement.next())
        return {};
    return {statement.text(0), statement.integer(1) != 0, statement.text(2)};
}

// Reads both flags of every site in one query, in place of a getActive and a getStatus call per
// site. The result is a copy and does not follow later changes.
QHash<qint16, m::SiteState> m::getSiteStates()
{
    QHash<qint16, SiteState> states;
    SqliteStatement statement
        = m_conn.prepare(QStringLiteral("select idSite,active,status from sites"));
    while (statement.next())
        states.insert(static_cast<qint16>(statement.integer(0)),
            {statement.integer(1) != 0, statement.integer(2) != 0});
    return states;
}

} // namespace sentrel
