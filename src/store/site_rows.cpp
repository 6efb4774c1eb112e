// A site row as a Site: the one place that says which column holds which field.
// A new column is a field of Site, a name in siteColumns, a line in read (and
// in SiteTable::save when the site editor edits it) and a schema step.
#include "store/site_rows.h"

#include "base/timestamp.h"
#include "store/password_protector.h"
#include "store/sqlite_connection.h"

#include <algorithm>
#include <string_view>

namespace sentrel::site_rows {

namespace {

// The columns a Site is read from, in the order read takes them. The site
// array's thirteen fields come first, in the order of its field list; the
// arrays select only those, so they pay for no column they do not show.
const QString arrayColumns = QStringLiteral(
    "idSite,url,method,active,tInterval,lastChecked,alertEmail,email,sUserName,sPassWord,"
    "status,success,failure");
const QString siteColumns = arrayColumns
    + QStringLiteral(",compareMode,comparePattern,compareTrim,"
                     "downAfter,alertRecovery,alertRepeat,failedChecks,failingSince,lastAlert,"
                     "responseMs,httpStatus,certDays,certWarned,trustedCert,tags,"
                     "headers,authKind,clientCert,clientCertPassWord,timeoutSeconds,"
                     "followRedirects,expectStatus,useProxy,"
                     "dependsOn,alertNewError,lastFailure,"
                     "upAfter,goodChecks,slowAfterMs,alertSlow,slow");

template <typename T> std::optional<T> optionalOf(const SqliteStatement &row, int column)
{
    return row.isNull(column) ? std::nullopt : std::optional(static_cast<T>(row.integer(column)));
}

QDateTime utcOf(QByteArrayView stored)
{
    const auto seconds = timestamp::storedToEpochSeconds(
        std::string_view(stored.data(), static_cast<size_t>(stored.size())));
    return seconds ? QDateTime::fromSecsSinceEpoch(*seconds, Qt::UTC) : QDateTime();
}

} // namespace

QString select(const QString &conditionAndOrder)
{
    return QStringLiteral("select ") + siteColumns + QStringLiteral(" from sites")
        + conditionAndOrder;
}

QString selectArrayFields(const QString &conditionAndOrder)
{
    return QStringLiteral("select ") + arrayColumns + QStringLiteral(" from sites")
        + conditionAndOrder;
}

QString lastCheckCountedFrom()
{
    // Compared as times, whichever stored form a row holds.
    return QStringLiteral(
        "(case when datediff('s', lastChecked, ?1) < 0 then ?2 else lastChecked end)");
}

QString dueCondition(qint16 mode)
{
    return mode == 0 ? QStringLiteral(" where active = true AND datediff('n',")
            + lastCheckCountedFrom() + QStringLiteral(",?1) >= tInterval ORDER BY idSite")
                     : QStringLiteral(" where active = true ORDER BY idSite");
}

SqliteStatement prepareDue(SqliteConnection &connection, bool arrayFields, qint16 mode,
    const QDateTime &nowUtc, const QDateTime &futureFromUtc)
{
    const QString condition = dueCondition(mode);
    const QString sql = arrayFields ? selectArrayFields(condition) : select(condition);
    // The time is bound once for the statement, not read for every row.
    if (mode == 0)
        return connection.prepare(
            sql, {timestamp::toStored(nowUtc), timestamp::toStored(futureFromUtc)});
    return connection.prepare(sql);
}

Site read(const SqliteStatement &row, const PasswordProtector &protector)
{
    Site site;
    site.id = static_cast<qint16>(row.integer(0));
    site.url = row.text(1);
    site.method = row.text(2);
    site.active = row.integer(3) != 0;
    site.interval = static_cast<qint16>(row.integer(4));
    site.lastChecked = utcOf(row.utf8(5));
    site.alertEmail = row.integer(6) != 0;
    site.email = row.text(7);
    site.userName = row.text(8);
    site.password = protector.unprotect(row.text(9));
    site.status = row.integer(10) != 0;
    site.success = static_cast<qint16>(row.integer(11));
    site.failure = static_cast<qint16>(row.integer(12));
    if (row.columnCount() == arrayColumnCount)
        return site; // selected for a site array: the later fields keep their defaults
    site.compare.mode = compareModeFromName(row.text(13));
    site.compare.pattern = row.text(14);
    site.compare.trim = row.integer(15) != 0;
    site.downAfter = static_cast<qint16>(row.integer(16));
    site.alertRecovery = row.integer(17) != 0;
    site.alertRepeat = static_cast<qint16>(row.integer(18));
    site.failedChecks = static_cast<qint16>(row.integer(19));
    site.failingSince = utcOf(row.utf8(20));
    site.lastAlert = utcOf(row.utf8(21));
    site.measures
        = {optionalOf<qint64>(row, 22), optionalOf<int>(row, 23), optionalOf<int>(row, 24)};
    if (!row.isNull(25))
        site.certWarned = QDate::fromString(row.text(25), Qt::ISODate);
    site.trustedCert = row.text(26);
    site.tags = row.text(27);
    SiteRequest request;
    request.headers = protector.unprotect(row.text(28));
    if (row.utf8(29) != "basic")
        request.authKind = row.text(29);
    request.clientCert = row.text(30);
    request.clientCertPassWord = protector.unprotect(row.text(31));
    request.timeoutSeconds = static_cast<int>(row.integer(32));
    request.followRedirects = row.integer(33) != 0;
    request.expectStatus = row.text(34);
    request.useProxy = row.integer(35) != 0;
    // A site at the defaults shares their one copy.
    if (!request.isDefault())
        site.request = new SiteRequest(std::move(request));
    site.dependsOn = optionalOf<qint16>(row, 36);
    site.alertNewError = row.integer(37) != 0;
    site.lastFailure = row.text(38);
    site.upAfter = static_cast<qint16>(row.integer(39));
    site.goodChecks = static_cast<qint16>(row.integer(40));
    site.slowAfterMs = static_cast<qint32>(row.integer(41));
    site.alertSlow = row.integer(42) != 0;
    site.slow = row.integer(43) != 0;
    return site;
}

QList<Site> readAll(SqliteStatement &statement, const PasswordProtector &protector)
{
    // As many as the last list held: a list of every site grows only once.
    thread_local qsizetype lastCount = 0;
    QList<Site> sites;
    sites.reserve(lastCount);
    while (statement.next())
        sites.append(read(statement, protector));
    lastCount = sites.size();
    return sites;
}

QVariant storedUtc(const QDateTime &utc)
{
    return utc.isValid() ? QVariant(timestamp::toStored(utc)) : QVariant();
}

} // namespace sentrel::site_rows
