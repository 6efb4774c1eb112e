#pragma once

#include "base/page_comparison.h"
#include "store/password_protector.h"
#include "store/settings.h"
#include "store/site_record.h"
#include "store/sqlite_connection.h"
#include "store/text_array.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <optional>

namespace sentrel {

class Clock;
namespace settings {
struct Key;
}

// The columns of a site array, in the order of its field list.
namespace siteColumn {
inline constexpr int idSite = 1, url = 2, method = 3, active = 4, tInterval = 5, lastChecked = 6,
                     alertEmail = 7, email = 8, sUserName = 9, sPassWord = 10, status = 11,
                     success = 12, failure = 13;
} // namespace siteColumn

// A fetched page judged against its site's reference text, before anything
// of the check is written.
struct SiteJudgement
{
    QString url; // the site's address, for the log row
    Verdict verdict;
    bool becomesReference = false; // the first page seen for the site
    QByteArray page; // the page (or failure text) as it is stored, in UTF-8
};

// The store: the program's only way into its data (the database file sentrel.db
// in the program directory) and its text-file helpers. One instance serves the
// whole program; it holds its one connection open for its whole life, while
// compacting too (a refused compaction opens it anew, which drops every lock
// the refused attempt left). Every failure reaches the caller as StoreError.
class m
{
public:
    static constexpr qint16 maxId = 32767;
    static constexpr qint16 maxCount = 32767;
    // The database and the files of compaction, in the program directory.
    static inline const QString databaseFileName = QStringLiteral("sentrel.db");
    static inline const QString backupFileName = QStringLiteral("backup.db");
    static inline const QString tempFileName = QStringLiteral("temp.db");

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
    void updateSites(qint16 idSite, const QString &url, const QString &method, bool Active,
        qint16 tInterval, bool alertEmail, const QString &email, const QString &sUserName,
        const QString &sPassWord);
    void deleteSite(qint16 idSite);
    // The site arrays: columns 1..13 idSite, url, method, active, tInterval,
    // lastChecked, alertEmail, email, sUserName, sPassWord, status, success,
    // failure, all as texts; a database null reads "NULL".
    TextArray getArraySites(qint16 idSite);
    TextArray getArraySitesActiveTrue(qint16 w);
    // Index 0 empty; 1 idSite, 2 url, 3 interval in seconds, 4 seconds until due.
    QVariantList getMinWaitTime();
    bool getActive(qint16 idSite);
    bool getStatus(qint16 idSite);
    bool setStatus(qint16 idSite, bool status);
    bool clearCounters(qint16 idSite);
    void updateStatusCounter(qint16 idSite, bool status);
    void updateContentCompare(qint16 idSite, const QString &content_compare);
    QString getContentCompare(qint16 idSite);
    // The page the last check of the site fetched; empty before its first check.
    QString getContentRuntime(qint16 idSite);

    // Saved passwords this key cannot open read as empty and keep their stored
    // form until a new password is saved. The notice names their sites (ten,
    // then how many more); it is empty when every saved password can be read.
    QString unreadablePasswordsNotice();

    // POST variables, in the table's order. The array has columns 1 (pname) and 2 (pvalue).
    QList<PostVar> postVars(qint16 idSite);
    void addPostVars(qint16 idSite, const QString &pname, const QString &pvalue);
    void clearPostVars(qint16 idSite);
    TextArray getPostVars(qint16 idSite);
    qint16 getIdPostVars(qint16 idSite, const QString &pname, const QString &pvalue);
    void updatePostVars(qint16 idPostVars, const QString &pname, const QString &pvalue);
    void deletePostVars(qint16 idPostVars);
    void reIdpostVars();
    QString getPostVarsAsString(qint16 idSite);

    // Settings, all at once; or one key, in any letter case. A secret setting
    // (smtpPassWord) is answered in the clear and stored protected.
    Settings settings();
    // From holdSettings() until releaseSettings() (a check pass), settings()
    // answers the values read at the hold, kept up to date by the store's own
    // writes of them, instead of reading them for every result.
    void holdSettings();
    void releaseSettings();
    void saveSettings(const Settings &values);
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
    // The site test in its two halves, for a check pass that records the
    // alert state and counter of the same result with it: judgeSite reads
    // what the judgement needs and writes nothing; recordCheck writes the
    // result in one update of the site row (the page, the reference when the
    // page becomes it, the time and measures, and with site its status,
    // failedChecks, failingSince and lastAlert and, when counted, one more
    // success or failure) and its log row, and answers the time stamped.
    // site (as read with its counters) then holds that time and counts the
    // check as the stored counters do.
    SiteJudgement judgeSite(qint16 idSite, const QString &content_runtime, qint32 errCode,
        const QString &errDescription, int httpStatus);
    QDateTime recordCheck(qint16 idSite, const SiteJudgement &judged, qint32 errCode,
        const QString &errDescription, const CheckMeasures &measures, Site *site = nullptr,
        bool counted = false);
    // A failure text as a check that got no page keeps it (and an older
    // version stored it as the reference): "11:" and the control's one-line
    // reason, or "ERROR".
    static bool isFailureText(const QString &text);
    static bool isFailureText(QByteArrayView utf8);

    // Check log and maintenance. writeLog is called by the site test.
    void writeLog(qint16 idSite, const QString &url, bool status, qint32 errCode,
        const QString &errDescription, const QString &content, const CheckMeasures &measures = {});
    // Notes the local day the site's certificate expiry was alerted.
    void setCertWarned(qint16 idSite, const QDate &day);
    void clearLog();
    // Compacts the database in place through the engine, after a backup of it
    // in backup.db; refuses while another connection has the database open,
    // and leaves the file to every other connection at once however it ends.
    bool compact();

    // Whole-file helpers; fname is a full path. getFile reads UTF-8 when the
    // file is valid UTF-8, else Windows-1252; saveFile writes UTF-8.
    QString getFile(const QString &fname);
    void saveFile(const QString &fname, const QString &sContent);
    void saveFileB(const QString &fname, const QByteArray &sContent);

    // The open connection, for store members kept beside their subsystem.
    SqliteConnection &connection() { return m_conn; }
    const PasswordProtector &passwords() const { return m_protector; }

private:
    void openConnection();
    void closeConnection();
    // At start-up: what a killed compaction left goes, and a write-ahead log
    // that a killed program left large shrinks.
    void removeCompactionLeftovers();
    void shrinkWriteAheadLog();
    Settings readSettings();
    // The statement that selects the site rows a Site is read from, and the
    // condition and order of the due sites (mode 0) or every active one (1).
    static QString selectSites(const QString &conditionAndOrder);
    // The same rows with only the site array's thirteen fields.
    static QString selectArraySites(const QString &conditionAndOrder);
    static QString dueSitesCondition(qint16 mode);
    Site readSite(const SqliteStatement &row) const;
    QList<Site> readSites(SqliteStatement &statement) const;
    TextArray siteArray(SqliteStatement &statement) const;
    QString passwordToStore(qint16 idSite, const QString &sPassWord);
    // A setting's column as it is stored, and the value to store for a new one.
    std::optional<QVariant> storedSetting(const settings::Key &key);
    QVariant settingToStore(const settings::Key &key, const QVariant &value);
    bool readBoolean(const QString &sql, qint16 idSite);
    void insertLog(qint16 idSite, const QString &url, bool status, qint32 errCode,
        const QString &errDescription, QByteArrayView content, const CheckMeasures &measures);
    // A UTC time as a bound value in the stored form; null when invalid.
    static QVariant storedUtc(const QDateTime &utc);
    // The clock's time in the stored form, read once for a whole statement.
    QString nowStored() const;
    void showMessage(const QString &text) const;

    QString m_programDirectory;
    QString m_databasePath;
    QString m_connectionString;
    PasswordProtector m_protector;
    const Clock &m_clock;
    SqliteConnection m_conn;
    std::optional<Settings> m_heldSettings;
    std::function<void(const QString &)> m_messageHandler;
};

} // namespace sentrel
