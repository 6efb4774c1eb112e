#pragma once

#include "store/site_record.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <optional>

namespace sentrel {

class Clock;
class PasswordProtector;
class SitePasswords;
class SqliteConnection;

// The sites table: adding, saving and deleting site rows, reading them as
// Sites, the due sites and the next-due answer, state, counters and the page
// texts. m answers through it; the statements of a site row's columns are
// in site_rows.
class SiteTable
{
public:
    // Ids and counters hold 16 bits: no site gets an id past maxId, and a
    // counter stays at maxCount instead of overflowing.
    static constexpr qint16 maxId = 32767;
    static constexpr qint16 maxCount = 32767;

    SiteTable(SqliteConnection &connection, const PasswordProtector &protector,
        SitePasswords &passwords, const Clock &clock);

    // A new row with the defaults of a new site; its id.
    qint16 add();
    std::optional<Site> find(qint16 idSite);
    QList<Site> all();
    // The active sites in id order that are due (mode 0) or all of them (1).
    QList<Site> due(qint16 mode);
    // Writes the fields the site editor edits; refuses (StoreError, Limit) a
    // dependsOn that makes a loop.
    void save(const Site &site);
    // Why the site cannot depend on dependsOn (following the chain of sites it
    // depends on leads back to the site), naming the chain; empty when it can.
    QString dependencyLoop(qint16 idSite, std::optional<qint16> dependsOn);
    void setTrustedCert(qint16 idSite, const QString &fingerprint);
    // The site's row and its pages (its POST variables are another table's);
    // the sites that depended on it depend on none.
    void remove(qint16 idSite);
    // One column the grid sets on many sites at once: the active flag, the
    // interval in minutes, the tags.
    enum class Column { Active, Interval, Tags };
    void setColumn(const QList<qint16> &ids, Column column, const QVariant &value);
    // The sites with a password saved, whether or not the key opens it; the
    // same for a client certificate's passphrase.
    QList<qint16> withPassword();
    QList<qint16> withClientCertPassWord();
    // Index 0 empty; 1 idSite, 2 url, 3 interval in seconds, 4 seconds until due.
    QVariantList nextDue();
    // The clock was set back, now: a last check that lies in the future
    // counts, for its site's next due time, as made now. The stored times
    // stay as they are (no check ran now).
    void clockSetBack();
    // When a last check in the future counts as made: when the clock was
    // last set back, or now if it was not.
    QDateTime futureChecksCountFrom() const;

    // One column of the row: false when there is no row.
    bool active(qint16 idSite);
    bool status(qint16 idSite);
    void setStatus(qint16 idSite, bool status);
    // A negative id clears the counters of every site.
    void clearCounters(qint16 idSite);
    // One more success (up) or failure.
    void countCheck(qint16 idSite, bool up);
    void setCertWarned(qint16 idSite, const QDate &day);

    // The reference text (content_compare) and the page the last check fetched
    // (content_runtime); empty when the site has none.
    void setReference(qint16 idSite, const QString &content_compare);
    QString reference(qint16 idSite);
    QString lastPage(qint16 idSite);

private:
    bool readFlag(const QString &sql, qint16 idSite);
    QString readText(const QString &sql, qint16 idSite);
    QList<Site> readAll(const QString &conditionAndOrder);
    // The ids of the sites whose text column holds something.
    QList<qint16> idsWithText(const char *column);

    SqliteConnection &m_conn;
    const PasswordProtector &m_protector;
    SitePasswords &m_passwords;
    const Clock &m_clock;
    QDateTime m_setBackAt; // UTC; invalid until the clock is set back
};

} // namespace sentrel
