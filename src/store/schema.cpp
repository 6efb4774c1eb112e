#include "store/schema.h"

#include "store/evidence.h"
#include "store/log_hours.h"
#include "store/maintenance_table.h"
#include "store/page_versions.h"
#include "store/site_pages.h"
#include "store/sqlite_connection.h"

#include <algorithm>
#include <array>

namespace sentrel::schema {

namespace {

bool tableExists(SqliteConnection &connection, const QString &name)
{
    SqliteStatement statement = connection.prepare(
        QStringLiteral(
            "select 1 from sqlite_master where type = 'table' and name = ? collate nocase"),
        {name});
    return statement.next();
}

bool columnExists(SqliteConnection &connection, const char *table, const char *column)
{
    SqliteStatement statement = connection.prepare(
        QStringLiteral("select 1 from pragma_table_info(?) where name = ? collate nocase"),
        {QString::fromLatin1(table), QString::fromLatin1(column)});
    return statement.next();
}

// The tables as the first version of the database held them. Columns added
// since come from the steps below, in new databases as in old ones. Ids and
// counters are 16-bit signed numbers throughout the program.
const char *const createSites = R"sql(
CREATE TABLE IF NOT EXISTS sites (
    idSite INTEGER PRIMARY KEY CHECK (idSite BETWEEN -32768 AND 32767),
    url TEXT,
    method TEXT DEFAULT 'GET',
    active BOOLEAN NOT NULL DEFAULT 1,
    tInterval INTEGER CHECK (tInterval BETWEEN -32768 AND 32767) DEFAULT 10,
    lastChecked DATETIME NOT NULL DEFAULT '%1',
    alertEmail BOOLEAN NOT NULL DEFAULT 0,
    email TEXT,
    sUserName TEXT,
    sPassWord TEXT,
    status BOOLEAN NOT NULL DEFAULT 0,
    success INTEGER CHECK (success BETWEEN -32768 AND 32767) NOT NULL DEFAULT 0,
    failure INTEGER CHECK (failure BETWEEN -32768 AND 32767) NOT NULL DEFAULT 0,
    content_compare TEXT,
    content_runtime TEXT
))sql";

const char *const createLog = R"sql(
CREATE TABLE IF NOT EXISTS log (
    idSite INTEGER,
    url TEXT,
    status BOOLEAN,
    errCode INTEGER,
    errDescription TEXT,
    content TEXT,
    dateStamp DATETIME DEFAULT (CURRENT_TIMESTAMP)
))sql";

const char *const createControl = R"sql(
CREATE TABLE control (
    id INTEGER PRIMARY KEY,
    email TEXT,
    smtp TEXT,
    audio TEXT,
    timeout INTEGER CHECK (timeout IS NULL OR typeof(timeout) = 'integer'),
    program TEXT,
    clogs BOOLEAN,
    creports BOOLEAN,
    cemail BOOLEAN,
    caudio BOOLEAN,
    cprogram BOOLEAN
))sql";

// A new user's settings: 30-second time-out, logging and the periodic report on,
// every alert off until it is configured.
const char *const insertDefaultControl = R"sql(
INSERT INTO control (id, email, smtp, audio, timeout, program,
                     clogs, creports, cemail, caudio, cprogram)
VALUES (1, '', '', '', 30, '', 1, 1, 0, 0, 0)
)sql";

// The schema's versions after the first: step n (counting from 1) takes a
// database from version n - 1 to n, PRAGMA user_version holding the version.
// A feature beyond the original program adds its columns here, each with the
// default that leaves an older database behaving as before, for example
//     {{"sites", "alertPolicy", "INTEGER NOT NULL DEFAULT 0"}},
const std::vector<Step> upgradeSteps{
    // 1: how a check compares the page (compare_rule.h); every site compares exactly.
    {{"sites", "compareMode", "TEXT NOT NULL DEFAULT 'exact'"},
        {"sites", "comparePattern", "TEXT NOT NULL DEFAULT ''"},
        {"sites", "compareTrim", "BOOLEAN NOT NULL DEFAULT 0"}},
    // 2: the alert policy of each site and what the checks remember for it;
    // the tray and desktop notification settings. Every site alerts as before.
    {{"sites", "downAfter", "INTEGER NOT NULL DEFAULT 1"},
        {"sites", "alertRecovery", "BOOLEAN NOT NULL DEFAULT 0"},
        {"sites", "alertRepeat", "INTEGER NOT NULL DEFAULT 0"},
        {"sites", "failedChecks", "INTEGER NOT NULL DEFAULT 0"},
        {"sites", "failingSince", "DATETIME"}, {"sites", "lastAlert", "DATETIME"},
        {"control", "closeToTray", "BOOLEAN NOT NULL DEFAULT 0"},
        {"control", "desktopNotify", "BOOLEAN NOT NULL DEFAULT 0"}},
    // 3: alert mail over TLS with authentication; the plain conversation by default.
    {{"control", "smtpSecurity", "TEXT DEFAULT 'none'"},
        {"control", "smtpUserName", "TEXT DEFAULT ''"},
        {"control", "smtpPassWord", "TEXT DEFAULT ''"},
        {"control", "smtpTrustedCert", "TEXT DEFAULT ''"}},
    // 4: what each check measured (null where there was no answer), the latest
    // of it on the site, the day a site's certificate was last warned of, and
    // the warning's threshold in days (null: no warnings).
    {{"log", "responseMs", "INTEGER"}, {"log", "httpStatus", "INTEGER"},
        {"log", "certDays", "INTEGER"}, {"sites", "responseMs", "INTEGER"},
        {"sites", "httpStatus", "INTEGER"}, {"sites", "certDays", "INTEGER"},
        {"sites", "certWarned", "TEXT"}, {"control", "certWarnDays", "INTEGER"}},
    // 5: the SHA-256 fingerprint of a server certificate the user trusts for
    // one https site; empty: the system's authorities decide, as before.
    {{"sites", "trustedCert", "TEXT NOT NULL DEFAULT ''"}},
    // 6: the report's table of each address's uptime; off, the page as before.
    {{"control", "reportUptime", "BOOLEAN NOT NULL DEFAULT 0"}},
    // 7: a site's tags, comma-separated, which the grid's filter looks at; none.
    // (The page texts leave the sites table for sitePages: site_pages.h.)
    {{"sites", "tags", "TEXT NOT NULL DEFAULT ''"}},
    // 8: where the metrics are served and written; empty: neither, as before.
    {{"control", "metricsListen", "TEXT NOT NULL DEFAULT ''"},
        {"control", "metricsFile", "TEXT NOT NULL DEFAULT ''"}},
    // 9: the request as a site needs it (extra headers, a bearer token, a
    // client certificate, its own time-out, redirects, the statuses expected,
    // whether it takes the proxy) and the proxy of Setup. The defaults send
    // every request as before: no proxy, the first answer after redirects.
    {{"sites", "headers", "TEXT NOT NULL DEFAULT ''"},
        {"sites", "authKind", "TEXT NOT NULL DEFAULT 'basic'"},
        {"sites", "clientCert", "TEXT NOT NULL DEFAULT ''"},
        {"sites", "clientCertPassWord", "TEXT NOT NULL DEFAULT ''"},
        {"sites", "timeoutSeconds", "INTEGER NOT NULL DEFAULT 0"},
        {"sites", "followRedirects", "BOOLEAN NOT NULL DEFAULT 1"},
        {"sites", "expectStatus", "TEXT NOT NULL DEFAULT ''"},
        {"sites", "useProxy", "BOOLEAN NOT NULL DEFAULT 1"},
        {"control", "proxy", "TEXT DEFAULT ''"}, {"control", "proxyUserName", "TEXT DEFAULT ''"},
        {"control", "proxyPassWord", "TEXT DEFAULT ''"}, {"control", "noProxy", "TEXT DEFAULT ''"}},
    // 10: checks that the period reports leave out: inconclusive ones (this
    // machine was offline) and those under maintenance; none in older rows.
    {{"log", "inconclusive", "INTEGER NOT NULL DEFAULT 0"},
        {"log", "maintenance", "INTEGER NOT NULL DEFAULT 0"}},
    // 11: alerts for incidents. A check inside a maintenance window is logged
    // as one (and left out of counts and uptimes); a site may depend on
    // another, whose down state holds its alerts; a changed failure may alert
    // again, the last failure's reason kept for it; alerts may be sent in
    // groups (seconds; 0 sends each at once). Every site alerts as before.
    {{"log", "maintenance", "INTEGER NOT NULL DEFAULT 0"}, {"sites", "dependsOn", "INTEGER"},
        {"sites", "alertNewError", "BOOLEAN NOT NULL DEFAULT 0"},
        {"sites", "lastFailure", "TEXT"}, {"control", "alertGroupSeconds", "INTEGER DEFAULT 0"}},
    // 12: checks that could not tell (this machine was offline), logged apart;
    // good checks in a row before a down site is up again, and what the
    // checks remember of them; the answer time above which an up site is slow,
    // whether that is alerted, and whether the site is slow now; the addresses
    // fetched before a site is called down. Every site is judged as before.
    {{"log", "inconclusive", "INTEGER NOT NULL DEFAULT 0"},
        {"sites", "upAfter", "INTEGER NOT NULL DEFAULT 1"},
        {"sites", "goodChecks", "INTEGER NOT NULL DEFAULT 0"},
        {"sites", "slowAfterMs", "INTEGER NOT NULL DEFAULT 0"},
        {"sites", "alertSlow", "BOOLEAN NOT NULL DEFAULT 0"},
        {"sites", "slow", "BOOLEAN NOT NULL DEFAULT 0"},
        {"control", "canaryUrls", "TEXT DEFAULT ''"}},
    // 13: which once windows a snooze made, so that a snooze or a resume
    // leaves the planned ones alone; every window kept so far is planned.
    {{"maintenance", "snooze", "BOOLEAN NOT NULL DEFAULT 0"}},
};

void createTables(SqliteConnection &connection)
{
    connection.execute(QString::fromLatin1(createSites).arg(QLatin1String(neverChecked)));
    connection.execute(QString::fromLatin1(createLog));
    if (!tableExists(connection, QStringLiteral("postVars"))) {
        connection.execute(createPostVarsTable(QStringLiteral("postVars")));
        connection.execute(createPostVarsIndex(QStringLiteral("postVars")));
    }
    if (!tableExists(connection, QStringLiteral("control"))) {
        connection.execute(QString::fromLatin1(createControl));
        connection.execute(QString::fromLatin1(insertDefaultControl));
    }
    MaintenanceTable::ensure(connection);
}

// Indexes over columns that the steps add; made once the steps have run.
void createLogIndexes(SqliteConnection &connection)
{
    // The report counts and averages a day's rows per url and status from this
    // index alone, in its order (see report/day_results.cpp), and the counters
    // dialog reads an address's last 30 days through it; it replaces the
    // plain index of dateStamp that older databases have. It holds the rows
    // the counts take in: a check inside a maintenance window is left out, and
    // every reader of the index says so ("maintenance = 0") to read through it;
    // the column itself ends the key, so that such a reader needs no table row.
    connection.execute(QStringLiteral("DROP INDEX IF EXISTS log_dateStamp"));
    // After the date comes inconclusive, which the report and the history
    // leave out (checks made while this machine was offline): they seek to a
    // date's conclusive checks rather than test each row.
    replaceWhenChanged(connection, "index", "log_day",
        QStringLiteral("CREATE INDEX log_day ON log"
                       " (substr(dateStamp, 1, 10), inconclusive, url, status, dateStamp,"
                       " responseMs, maintenance) WHERE maintenance = 0"));
    // A period report reads the checks of any span in time order from this
    // index alone (see report/period_figures.cpp).
    connection.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS log_period ON log"
                                      " (dateStamp, idSite, status, responseMs, inconclusive,"
                                      " maintenance)"));
}

// True when every step of ensure would leave the database as it is: the
// version is the latest, the tables, the log's index and the trigger are
// there and the index the log's index replaced is gone. Nearly every start
// opens such a database: one read of sqlite_master then tells so, and no
// statement that makes or changes the schema runs.
bool isUpToDate(SqliteConnection &connection)
{
    if (version(connection) < static_cast<int>(upgradeSteps.size()))
        return false;
    // Each object is looked for as its step looks for it: by its name in any
    // case of its ASCII letters, as SQLite compares names (the names here are
    // in lower case), the table of the hourly totals by its exact name.
    struct Object
    {
        const char *type;
        const char *name;
        bool exactName = false;
        bool found = false;
    };
    std::array<Object, 15> objects{{{"table", "sites"}, {"table", "log"}, {"table", "postvars"},
        {"table", "control"}, {"index", "log_day"}, {"table", log_hours::tableName, true},
        {"trigger", log_hours::triggerName}, {"table", "sitepages"}, {"table", "evidence"},
        {"index", "evidence_site"}, {"table", "pageversions"}, {"index", "pageversions_site"},
        {"index", "log_period"}, {"table", MaintenanceTable::tableName},
        {"index", "log_datestamp"}}};
    Object &replacedIndex = objects.back();
    SqliteStatement statement
        = connection.prepare(QStringLiteral("select type, name, lower(name) from sqlite_master"));
    while (statement.next()) {
        for (Object &object : objects)
            object.found = object.found
                || (statement.utf8(0) == object.type
                    && statement.utf8(object.exactName ? 1 : 2) == object.name);
    }
    return !replacedIndex.found
        && std::all_of(
            objects.begin(), objects.end() - 1, [](const Object &object) { return object.found; });
}

} // namespace

void replaceWhenChanged(
    SqliteConnection &connection, const char *type, const char *name, const QString &createSql)
{
    {
        // Read and let go before anything is dropped: a statement under way locks the schema.
        SqliteStatement stored = connection.prepare(
            QStringLiteral("select sql from sqlite_master where type = ? and name = ?"),
            {QString::fromLatin1(type), QString::fromLatin1(name)});
        if (stored.next() && stored.text(0) == createSql)
            return;
    }
    connection.execute(
        QStringLiteral("DROP %1 IF EXISTS %2").arg(QLatin1String(type), QLatin1String(name)));
    connection.execute(createSql);
}

QString createPostVarsTable(const QString &tableName)
{
    return QStringLiteral("CREATE TABLE ") + tableName + QStringLiteral(R"sql( (
    idPostVars INTEGER PRIMARY KEY AUTOINCREMENT CHECK (idPostVars BETWEEN 1 AND 32767),
    idSite INTEGER NOT NULL
        CHECK (typeof(idSite) = 'integer' AND idSite BETWEEN -32768 AND 32767),
    pname TEXT,
    pvalue TEXT
))sql");
}

QString createPostVarsIndex(const QString &tableName)
{
    return QStringLiteral("CREATE INDEX ") + tableName + QStringLiteral("_idSite ON ") + tableName
        + QStringLiteral(" (idSite)");
}

const std::vector<Step> &steps()
{
    return upgradeSteps;
}

int version(SqliteConnection &connection)
{
    SqliteStatement statement = connection.prepare(QStringLiteral("PRAGMA user_version"));
    return statement.next() ? static_cast<int>(statement.integer(0)) : 0;
}

void upgrade(SqliteConnection &connection, const std::vector<Step> &steps)
{
    // A database of a newer program keeps its version: its extra columns stay unused.
    if (version(connection) >= static_cast<int>(steps.size()))
        return;
    // Every step is looked at, also those the version counts as done: earlier
    // builds numbered the steps in another order, so the version alone does not
    // say which columns a database has. A column is added only where it is missing.
    SqliteTransaction transaction(connection);
    for (const Step &step : steps) {
        for (const AddedColumn &added : step) {
            if (!columnExists(connection, added.table, added.column))
                connection.execute(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                                       .arg(QLatin1String(added.table), QLatin1String(added.column),
                                           QLatin1String(added.definition)));
        }
    }
    connection.execute(QStringLiteral("PRAGMA user_version = %1").arg(steps.size()));
    transaction.commit();
}

void ensure(SqliteConnection &connection)
{
    if (isUpToDate(connection))
        return;
    SqliteTransaction transaction(connection);
    createTables(connection);
    upgrade(connection, upgradeSteps);
    createLogIndexes(connection);
    log_hours::ensure(connection);
    site_pages::ensure(connection);
    EvidenceTable::ensure(connection);
    PageVersionTable::ensure(connection);
    transaction.commit();
}

} // namespace sentrel::schema
