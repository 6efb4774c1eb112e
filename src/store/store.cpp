// The store's own work: its connection, opened with the database at start-up
// and closed with the store, its files and its message; and the typed calls,
// each answered by the part of the store that holds its table.
#include "store/store.h"

#include "base/clock.h"
#include "store/schema.h"
#include "store/site_rows.h"
#include "store/sql_functions.h"
#include "store/store_error.h"
#include "store/text_files.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace sentrel {

bool m::isStoreFile(const QString &path) const
{
    // Where the path really leads, through links and "..": found from the
    // directory entries alone, without opening the file.
    const QString target = QFileInfo(path).canonicalFilePath();
    if (target.isEmpty())
        return false;
    const QFileInfo file(target);
    if (file.absolutePath() != QFileInfo(m_programDirectory).canonicalFilePath())
        return false;
    for (const QString &database : {databaseFileName, backupFileName, tempFileName})
        for (const char *suffix : {"", "-wal", "-shm", "-journal"})
            if (file.fileName() == database + QLatin1String(suffix))
                return true;
    return false;
}

m::m(const QString &programDirectory, const PasswordProtector &protector, const Clock &clock)
    : m_programDirectory(QDir(programDirectory).absolutePath()),
      m_databasePath(databasePathIn(m_programDirectory)),
      m_connectionString(m_databasePath),
      m_protector(protector),
      m_clock(clock),
      m_sitePasswords(m_conn, m_protector),
      m_sites(m_conn, m_protector, m_sitePasswords, m_clock),
      m_postVars(m_conn),
      m_settings(m_conn, m_protector),
      m_log(m_conn, m_settings),
      m_evidence(m_conn),
      m_versions(m_conn),
      m_maintenance(m_conn)
{
    // A write-ahead log beside the database at start-up was left by a program
    // that ended without closing it, such as a compaction killed on its way.
    const bool logLeftBehind = QFileInfo::exists(m_databasePath + QStringLiteral("-wal"));
    Compaction::removeLeftovers(m_programDirectory);
    openConnection();
    schema::ensure(m_conn);
    if (logLeftBehind)
        shrinkWriteAheadLog();
}

QString m::databasePathIn(const QString &programDirectory)
{
    return QDir(QDir(programDirectory).absolutePath()).filePath(databaseFileName);
}

m::~m()
{
    closeConnection();
}

void m::setMessageHandler(std::function<void(const QString &)> handler)
{
    m_messageHandler = std::move(handler);
}

void m::showMessage(const QString &text) const
{
    if (m_messageHandler)
        m_messageHandler(text);
    else
        qWarning().noquote() << text;
}

void m::openConnection()
{
    m_conn.open(m_connectionString);
    try {
        // A write-ahead log keeps each commit to one synced append; FULL syncs
        // every commit, so a check that was recorded stays recorded. The page
        // cache holds 512 KiB: the site rows, each a page or more with its page
        // texts, are read once per pass and never fit in any small cache, so the
        // default 2 MiB only made the process larger; the system's file cache
        // serves them as fast. A site row whose size changes is written anew
        // with its page texts; with secure_delete FAST (where the library
        // zeroes freed pages by default) the pages it leaves are not written
        // over as well, which halves what such a commit appends.
        m_conn.execute(QStringLiteral("PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL;"
                                      " PRAGMA busy_timeout = 2000; PRAGMA cache_size = -512;"
                                      " PRAGMA secure_delete = FAST;"));
        registerSqlFunctions(m_conn.handle(), m_clock);
    } catch (...) {
        m_conn.close();
        throw;
    }
}

std::unique_ptr<SqliteConnection> m::openReader() const
{
    auto reader = std::make_unique<SqliteConnection>();
    reader->open(m_databasePath);
    reader->execute(QStringLiteral("PRAGMA query_only = 1; PRAGMA busy_timeout = 2000;"));
    return reader;
}

void m::closeConnection()
{
    m_conn.close();
}

void m::shrinkWriteAheadLog()
{
    // What a killed writer committed moves into the database, and the
    // write-ahead log, as large as that writer made it, shrinks to nothing.
    // Another program reading it leaves it as it is, till the next start.
    try {
        m_conn.execute(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    } catch (const StoreError &) {
    }
}

// Site records.

qint16 m::addSite()
{
    return m_sites.add();
}

std::optional<Site> m::site(qint16 idSite)
{
    return m_sites.find(idSite);
}

QList<Site> m::sites()
{
    return m_sites.all();
}

QList<Site> m::dueSites(qint16 mode)
{
    return m_sites.due(mode);
}

void m::saveSite(const Site &site)
{
    m_sites.save(site);
}

void m::setTrustedCert(qint16 idSite, const QString &fingerprint)
{
    m_sites.setTrustedCert(idSite, fingerprint);
}

void m::deleteSite(qint16 idSite)
{
    deleteSites({idSite});
}

QList<Site> m::sitesWithIds(const QList<qint16> &ids)
{
    QList<qint16> sorted = ids;
    std::sort(sorted.begin(), sorted.end());
    QList<Site> found;
    for (const qint16 id : sorted) {
        if (std::optional<Site> one = m_sites.find(id))
            found.append(std::move(*one));
    }
    return found;
}

void m::setActive(const QList<qint16> &ids, bool active)
{
    SqliteTransaction transaction(m_conn);
    m_sites.setColumn(ids, SiteTable::Column::Active, active);
    transaction.commit();
}

void m::setInterval(const QList<qint16> &ids, qint16 minutes)
{
    SqliteTransaction transaction(m_conn);
    m_sites.setColumn(ids, SiteTable::Column::Interval, minutes);
    transaction.commit();
}

void m::setTags(const QList<qint16> &ids, const QString &tags)
{
    SqliteTransaction transaction(m_conn);
    m_sites.setColumn(ids, SiteTable::Column::Tags, tags);
    transaction.commit();
}

void m::deleteSites(const QList<qint16> &ids)
{
    SqliteTransaction transaction(m_conn);
    for (const qint16 id : ids) {
        m_sites.remove(id);
        m_postVars.clear(id);
        m_maintenance.removeSite(id);
        m_evidence.removeSite(id);
        m_versions.removeSite(id);
    }
    transaction.commit();
}

QVariantList m::getMinWaitTime()
{
    return m_sites.nextDue();
}

void m::clockSetBack()
{
    m_sites.clockSetBack();
}

bool m::clearCounters(qint16 idSite)
{
    m_sites.clearCounters(idSite);
    return true;
}

void m::updateContentCompare(qint16 idSite, const QString &content_compare)
{
    // The reference it replaces is kept as a version, in the same commit.
    SqliteTransaction transaction(m_conn);
    const QString replaced = m_sites.reference(idSite);
    if (!replaced.isEmpty() && replaced != content_compare)
        m_versions.keep(idSite, replaced.toUtf8(), m_clock.nowUtc());
    m_sites.setReference(idSite, content_compare);
    transaction.commit();
}

QString m::getContentCompare(qint16 idSite)
{
    return m_sites.reference(idSite);
}

QString m::getContentRuntime(qint16 idSite)
{
    return m_sites.lastPage(idSite);
}

QList<PageVersion> m::pageVersions(qint16 idSite)
{
    return m_versions.list(idSite);
}

std::optional<QString> m::pageVersionContent(qint16 idSite, qint64 idVersion)
{
    return m_versions.content(idSite, idVersion);
}

bool m::restorePageVersion(qint16 idSite, qint64 idVersion)
{
    SqliteTransaction transaction(m_conn);
    const std::optional<QString> content = m_versions.content(idSite, idVersion);
    if (!content)
        return false;
    m_versions.remove(idVersion);
    updateContentCompare(idSite, *content);
    transaction.commit();
    return true;
}

QList<Evidence> m::evidenceList(qint16 idSite)
{
    return m_evidence.list(idSite);
}

std::optional<Evidence> m::evidence(qint64 idEvidence)
{
    return m_evidence.find(idEvidence);
}

void m::keepEvidence(const Evidence &evidence)
{
    m_evidence.add(evidence);
}

QString m::unreadablePasswordsNotice()
{
    return m_sitePasswords.unreadableNotice();
}

// POST variables.

QList<PostVar> m::postVars(qint16 idSite)
{
    return m_postVars.all(idSite);
}

void m::addPostVars(qint16 idSite, const QString &pname, const QString &pvalue)
{
    m_postVars.add(idSite, pname, pvalue);
}

void m::clearPostVars(qint16 idSite)
{
    m_postVars.clear(idSite);
}

qint16 m::getIdPostVars(qint16 idSite, const QString &pname, const QString &pvalue)
{
    return m_postVars.findId(idSite, pname, pvalue);
}

void m::updatePostVars(qint16 idPostVars, const QString &pname, const QString &pvalue)
{
    m_postVars.update(idPostVars, pname, pvalue);
}

void m::deletePostVars(qint16 idPostVars)
{
    m_postVars.remove(idPostVars);
}

void m::reIdpostVars()
{
    m_postVars.renumber();
}

QString m::getPostVarsAsString(qint16 idSite)
{
    return m_postVars.requestBody(idSite);
}

// Settings.

Settings m::settings()
{
    return m_settings.values();
}

void m::holdSettings()
{
    m_settings.hold();
}

void m::releaseSettings()
{
    m_settings.release();
}

void m::saveSettings(const Settings &values)
{
    m_settings.save(values);
}

// Check log and maintenance.

void m::insertLog(qint16 idSite, const QString &url, bool status, qint32 errCode,
    const QString &errDescription, QByteArrayView content, const CheckMeasures &measures,
    bool inMaintenance)
{
    m_log.add(idSite, url, status, errCode, errDescription, content, measures, inMaintenance);
}

QVariant m::storedUtc(const QDateTime &utc)
{
    return site_rows::storedUtc(utc);
}

void m::logInconclusive(
    qint16 idSite, const QString &url, const CheckResult &result, bool inMaintenance)
{
    m_log.add(idSite, url, false, result.errCode, result.errDescription,
        QByteArrayView(result.content.toUtf8()), result.measures, inMaintenance, true);
}

void m::setCertWarned(qint16 idSite, const QDate &day)
{
    m_sites.setCertWarned(idSite, day);
}

void m::setLastAlert(qint16 idSite, const QDateTime &utc)
{
    m_conn.run(QStringLiteral("update sites set lastAlert = ? where idSite = ?"),
        {storedUtc(utc), idSite});
}

QString m::dependencyLoop(qint16 idSite, std::optional<qint16> dependsOn)
{
    return m_sites.dependencyLoop(idSite, dependsOn);
}

QList<MaintenanceWindow> m::maintenanceWindows()
{
    return m_maintenance.all();
}

QList<MaintenanceWindow> m::maintenanceWindowsOf(qint16 idSite)
{
    return m_maintenance.of(idSite);
}

qint64 m::addMaintenanceWindow(const MaintenanceWindow &window)
{
    return m_maintenance.add(window);
}

void m::updateMaintenanceWindow(const MaintenanceWindow &window)
{
    m_maintenance.update(window);
}

void m::deleteMaintenanceWindow(qint64 idMaintenance)
{
    m_maintenance.remove(idMaintenance);
}

int m::endSnoozes(const std::optional<QList<qint16>> &idSites, const QDateTime &nowUtc)
{
    return m_maintenance.endSnoozes(idSites, nowUtc);
}

void m::clearLog()
{
    // The evidence belongs to the log: it goes with it.
    SqliteTransaction transaction(m_conn);
    m_log.clear();
    m_evidence.clear();
    transaction.commit();
}

bool m::compact()
{
    try {
        Compaction(m_conn, m_programDirectory, m_databasePath, [this] {
            closeConnection();
            openConnection();
        }).run();
    } catch (const StoreError &error) {
        showMessage(QStringLiteral("Aborting compact:\r\n") + error.message());
        return false;
    }
    return true;
}

// Whole-file helpers.

QString m::getFile(const QString &fname)
{
    return text_files::read(fname);
}

void m::saveFile(const QString &fname, const QString &sContent)
{
    text_files::write(fname, sContent);
}

} // namespace sentrel
