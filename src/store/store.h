#pragma once

#include "base/page_comparison.h"
#include "store/check_log.h"
#include "store/check_result.h"
#include "store/compaction.h"
#include "store/evidence.h"
#include "store/maintenance_table.h"
#include "store/page_versions.h"
#include "store/password_protector.h"
#include "store/post_vars.h"
#include "store/settings.h"
#include "store/settings_table.h"
#include "store/site_array.h"
#include "store/site_passwords.h"
#include "store/site_record.h"
#include "store/sites.h"
#include "store/sqlite_connection.h"
#include "store/text_array.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <memory>
#include <optional>

namespace sentrel {

class Clock;

// The store: the program's only way into its data (the database file sentrel.db
// in the program directory) and its text-file helpers. One instance serves the
// whole program; it holds its one connection open for its whole life, while
// compacting too (a refused compaction opens it anew, which drops every lock
// the refused attempt left). Every failure reaches the caller as StoreError.
//
// A facade over one part per table, each on the store's connection: SiteTable
// (sites.h), PostVarTable (post_vars.h), SettingsTable (settings_table.h),
// CheckLog (check_log.h), SitePasswords (site_passwords.h), with Compaction
// (compaction.h), text_files (text_files.h) and the text adapter (site_array.h).
// The typed calls the program uses come first; the text calls of the store's
// original interface follow in a block of their own.
class m
{
public:
    static constexpr qint16 maxId = SiteTable::maxId;
    static constexpr qint16 maxCount = SiteTable::maxCount;
    // The database and the files of compaction, in the program directory.
    static inline const QString databaseFileName = QStringLiteral("sentrel.db");
    static inline const QString backupFileName = Compaction::backupFileName;
    static inline const QString tempFileName = Compaction::tempFileName;

    // Opens (creating when missing) sentrel.db in programDirectory.
    m(const QString &programDirectory, const PasswordProtector &protector, const Clock &clock);
    // The full path of the database file in a program directory.
    static QString databasePathIn(const QString &programDirectory);
    ~m();
    m(const m &) = delete;
    m &operator=(const m &) = delete;

    QString programDirectory() const { return m_programDirectory; }
    QString databasePath() const { return m_databasePath; }
    // True for the files only the store's connection may open: the database,
    // its log, index and journal, and the compaction files. On Linux closing any
    // other descriptor of them would drop the connection's locks.
    bool isStoreFile(const QString &path) const;
    QString connectionString() const { return m_connectionString; }
    const Clock &clock() const { return m_clock; }

    // Where the store's own message (a compaction that could not be done) goes;
    // the main window routes it to a message box.
    void setMessageHandler(std::function<void(const QString &)> handler);

    // Site records. sites() answers every site in the table's order; dueSites
    // the active sites in id order that are due (mode 0) or all of them (1).
    qint16 addSite();
    std::optional<Site> site(qint16 idSite);
    QList<Site> sites();
    QList<Site> dueSites(qint16 mode);
    // Writes the fields the site editor edits: url, method, active, interval,
    // alertEmail, email, userName, password and the alert policy.
    void saveSite(const Site &site);
    // Trusts the server certificate with this SHA-256 fingerprint for the site
    // alone (stored in the canonical form); empty trusts none again. Throws
    // when the text is not a SHA-256 fingerprint.
    void setTrustedCert(qint16 idSite, const QString &fingerprint);
    // The site with its page texts, POST variables, evidence and past
    // versions, together; the sites that depended on it depend on none.
    void deleteSite(qint16 idSite);
    // Many sites at once, each call in one transaction: what the grid does to
    // the rows selected. The sites are read in id order.
    QList<Site> sitesWithIds(const QList<qint16> &ids);
    void setActive(const QList<qint16> &ids, bool active);
    void setInterval(const QList<qint16> &ids, qint16 minutes);
    void setTags(const QList<qint16> &ids, const QString &tags);
    void deleteSites(const QList<qint16> &ids);
    // The sites with a password saved, and with a client certificate's
    // passphrase saved (an export says so, and never shows either).
    QList<qint16> sitesWithPassword() { return m_sites.withPassword(); }
    QList<qint16> sitesWithClientCertPassWord() { return m_sites.withClientCertPassWord(); }
    // Index 0 empty; 1 idSite, 2 url, 3 interval in seconds, 4 seconds until due.
    QVariantList getMinWaitTime();
    // The clock was set back: the sites whose last check lies in the future
    // count as checked now, so that their interval runs out counted from now;
    // their stored times stay.
    void clockSetBack();
    // A negative id clears the counters of every site.
    bool clearCounters(qint16 idSite);
    void updateContentCompare(qint16 idSite, const QString &content_compare);
    QString getContentCompare(qint16 idSite);
    // The page the last check of the site fetched; empty before its first check.
    QString getContentRuntime(qint16 idSite);

    // The site's past reference texts, newest first: each reference text that
    // another replaced (the first page, Accept This Page, the content dialog's
    // OK, a version made the reference again), at most ten.
    QList<PageVersion> pageVersions(qint16 idSite);
    // A version's text; none when the site has no such version.
    std::optional<QString> pageVersionContent(qint16 idSite, qint64 idVersion);
    // Makes a version the reference text again; the reference it replaces is
    // kept as a version, and the version, now the reference, is one no more.
    // False when the site has no such version.
    bool restorePageVersion(qint16 idSite, qint64 idVersion);

    // The evidence failed checks kept while the check log is on: for each
    // failed check after an up one, each new reason while the site fails,
    // and each change of the page that made it down. evidenceList answers
    // the site's rows newest first, without headers and body.
    QList<Evidence> evidenceList(qint16 idSite);
    std::optional<Evidence> evidence(qint64 idEvidence);
    // Keeps one row (headers and body within their limits) and keeps the
    // table within its bounds, as a check does.
    void keepEvidence(const Evidence &evidence);

    // Saved passwords this key cannot open read as empty and keep their stored
    // form until a new password is saved. The notice names their sites (ten,
    // then how many more); it is empty when every saved password can be read.
    QString unreadablePasswordsNotice();

    // POST variables, in the table's order.
    QList<PostVar> postVars(qint16 idSite);
    void addPostVars(qint16 idSite, const QString &pname, const QString &pvalue);
    void clearPostVars(qint16 idSite);
    qint16 getIdPostVars(qint16 idSite, const QString &pname, const QString &pvalue);
    void updatePostVars(qint16 idPostVars, const QString &pname, const QString &pvalue);
    void deletePostVars(qint16 idPostVars);
    void reIdpostVars();
    QString getPostVarsAsString(qint16 idSite);

    // Settings, all at once. A secret setting (smtpPassWord) is answered in
    // the clear and stored protected.
    Settings settings();
    // From holdSettings() until releaseSettings() (a check pass), settings()
    // answers the values read at the hold, kept up to date by the store's own
    // writes of them, instead of reading them for every result.
    void holdSettings();
    void releaseSettings();
    void saveSettings(const Settings &values);

    // The site test in its two halves, for a check pass that records the
    // alert state and counter of the same result with it. judgeSite takes the
    // check's result whole, opens the commit that records it and judges it:
    // it reads what the judgement needs and writes nothing. recordCheck writes
    // the judged result in that commit, in one update of the site row (the
    // page, the reference when the page becomes it, the time and measures,
    // and with site its status, failedChecks, failingSince, lastAlert,
    // goodChecks and slow and,
    // when counted, one more success or failure) and its log row, and answers
    // the time stamped. site (as read with its counters) then holds that time
    // and counts the check as the stored counters do. Nothing is on disk
    // before the judged result's commit(). With site its lastFailure goes in
    // too, and inMaintenance marks the log row as a check made inside a
    // maintenance window.
    JudgedResult judgeSite(qint16 idSite, CheckResult &&result);
    QDateTime recordCheck(const JudgedResult &judged, Site *site = nullptr, bool counted = false,
        bool inMaintenance = false);
    // A failure text as a check that got no page keeps it (and an older
    // version stored it as the reference): "11:" and the control's one-line
    // reason, or "ERROR".
    static bool isFailureText(const QString &text);
    static bool isFailureText(QByteArrayView utf8);

    // Check log and maintenance.
    // A check that could not tell because this machine was offline: its log
    // row (while the log is on) holds the failure and inconclusive = 1 (and
    // maintenance = 1 inside a maintenance window); the site's row, status and
    // counters stay as they are.
    void logInconclusive(qint16 idSite, const QString &url, const CheckResult &result,
        bool inMaintenance = false);
    // Notes the local day the site's certificate expiry was alerted.
    void setCertWarned(qint16 idSite, const QDate &day);
    // Notes when a down alert that was held went out (UTC).
    void setLastAlert(qint16 idSite, const QDateTime &utc);
    // Why the site cannot depend on dependsOn (a loop); empty when it can.
    QString dependencyLoop(qint16 idSite, std::optional<qint16> dependsOn);

    // Maintenance windows (maintenance_table.h): every one, those of a site
    // (with those of every site), adding (answers its id; a window that
    // cannot be stored raises StoreError with the reason), changing and
    // removing one, and ending the snoozes in force of some sites (none: of
    // every site; planned windows stay). The version counts up with every change.
    QList<MaintenanceWindow> maintenanceWindows();
    QList<MaintenanceWindow> maintenanceWindowsOf(qint16 idSite);
    qint64 addMaintenanceWindow(const MaintenanceWindow &window);
    void updateMaintenanceWindow(const MaintenanceWindow &window);
    void deleteMaintenanceWindow(qint64 idMaintenance);
    int endSnoozes(const std::optional<QList<qint16>> &idSites, const QDateTime &nowUtc);
    quint64 maintenanceVersion() const { return m_maintenance.version(); }
    void clearLog();
    // Compacts the database in place through the engine, after a backup of it
    // in backup.db; refuses while another connection has the database open,
    // and leaves the file to every other connection at once however it ends.
    bool compact();

    // Whole-file helpers; fname is a full path. getFile reads UTF-8 when the
    // file is valid UTF-8, else Windows-1252; saveFile writes UTF-8.
    QString getFile(const QString &fname);
    void saveFile(const QString &fname, const QString &sContent);

    // The open connection, for store members kept beside their subsystem.
    SqliteConnection &connection() { return m_conn; }
    // A connection of its own on the database that only reads, for work that
    // reads much on another thread (a period report) while this connection
    // goes on: it sees the database as it was when its reading began.
    std::unique_ptr<SqliteConnection> openReader() const;
    const PasswordProtector &passwords() const { return m_protector; }

    // ---- The text calls --------------------------------------------------
    // The store's original interface, kept as its contract: these take and
    // answer texts, arrays of texts and loose values exactly as that interface
    // says, and the tests of that contract hold them to it. The program uses
    // the typed calls above. Defined in text_calls.cpp beside the text adapter
    // (site_array.h, text_array.h); testSite beside judgeSite and recordCheck
    // in check_result.cpp.

    // Saves a site in the older form that names no compare rule (it stays).
    void updateSites(qint16 idSite, const QString &url, const QString &method, bool Active,
        qint16 tInterval, bool alertEmail, const QString &email, const QString &sUserName,
        const QString &sPassWord);
    // The site arrays: columns 1..13 idSite, url, method, active, tInterval,
    // lastChecked, alertEmail, email, sUserName, sPassWord, status, success,
    // failure, all as texts; a database null reads "NULL".
    TextArray getArraySites(qint16 idSite);
    TextArray getArraySitesActiveTrue(qint16 w);
    bool getActive(qint16 idSite);
    bool getStatus(qint16 idSite);
    bool setStatus(qint16 idSite, bool status);
    void updateStatusCounter(qint16 idSite, bool status);
    // The POST variable array: columns 1 (pname) and 2 (pvalue).
    TextArray getPostVars(qint16 idSite);
    // One setting by key, in any letter case.
    QVariant getControl(const QString &field);
    void setControl(const QString &field, const QVariant &value);

    // Judges one fetched page by the site's compare rule against its reference
    // text, keeps the page, logs the check and stamps its time. A check that
    // got no page (errCode not 0, or an errDescription) is down and never
    // becomes the reference. httpStatus is the answer's final status code (0
    // when none is known); the verdict says in a few words why it is up or down.
    // The answer's measures go into the log row and onto the site row;
    // checkedAt, when given, takes the time stamped.
    Verdict testSite(qint16 idSite, const QString &content_runtime, qint32 errCode,
        const QString &errDescription, int httpStatus, const CheckMeasures &measures = {},
        QDateTime *checkedAt = nullptr);
    // The same with no status known; true = up.
    bool testSite(qint16 idSite, const QString &content_runtime, qint32 errCode,
        const QString &errDescription);

    // Writes the check's log row when the settings log checks (the site test does).
    void writeLog(qint16 idSite, const QString &url, bool status, qint32 errCode,
        const QString &errDescription, const QString &content, const CheckMeasures &measures = {});
    // Writes the bytes as the whole file.
    void saveFileB(const QString &fname, const QByteArray &sContent);

private:
    void openConnection();
    void closeConnection();
    // At start-up: a write-ahead log that a killed program left large shrinks.
    void shrinkWriteAheadLog();
    // What recordCheck writes: the check log's row and a time's stored form.
    void insertLog(qint16 idSite, const QString &url, bool status, qint32 errCode,
        const QString &errDescription, QByteArrayView content, const CheckMeasures &measures,
        bool inMaintenance = false);
    static QVariant storedUtc(const QDateTime &utc);
    // Keeps the evidence of a down check when the site's last kept evidence
    // does not say the same already (see evidence_capture.h).
    void keepEvidenceOf(const JudgedResult &judged, const QDateTime &at);
    void showMessage(const QString &text) const;

    QString m_programDirectory;
    QString m_databasePath;
    QString m_connectionString;
    PasswordProtector m_protector;
    const Clock &m_clock;
    SqliteConnection m_conn;
    // The parts, each on m_conn.
    SitePasswords m_sitePasswords;
    SiteTable m_sites;
    PostVarTable m_postVars;
    SettingsTable m_settings;
    CheckLog m_log;
    EvidenceTable m_evidence;
    PageVersionTable m_versions;
    MaintenanceTable m_maintenance;
    std::function<void(const QString &)> m_messageHandler;
};

} // namespace sentrel
