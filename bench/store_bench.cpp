// Store benchmark: builds a large database (10,000 sites with 3 POST variables
// each, 1,000,000 log rows) in a temporary program directory, then times the
// store's hot calls on it. Each figure is the median of several timed runs after
// a warm-up, printed as "name=value unit"; the last line counts the figures
// that meet their targets. The program reports figures, it does not fail on them.
#include "base/clock.h"
#include "bench_figures.h"
#include "bench_insert.h"
#include "bench_run.h"
#include "store/password_protector.h"
#include "store/sqlite_connection.h"
#include "store/store.h"
#include "store/store_error.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QString>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

using namespace sentrel;

namespace {

// Ids run from 1 to this count and are cast to qint16 for updateSites and writeLog, so it must not
// go above 32767.
constexpr int siteCount = 10000;
// This sizes the name and value arrays of insertPostVars. Raising it without adding a name there
// would leave a null pointer, from which no std::string can be built.
constexpr int postVarsPerSite = 3;
constexpr int logRowCount = 1000000;
// Sites are last checked within this many seconds before "now", the log spans 30 days.
constexpr qint64 lastCheckedSpread = 4 * 3600;
constexpr qint64 logSpread = 30 * 86400;

using namespace sentrel::bench;

// "YYYY-MM-DD HH:MM:SS" of a UTC instant given in seconds since 1970.
std::string storedText(qint64 epochSeconds)
{
    using namespace std::chrono;
    // floor rounds towards the earlier day, so the remainder is a time of day from 0 to 86399
    // seconds even before 1970. For example, 90061 gives day 1 and 3661 seconds, hence "1970-01-02
    // 01:01:01".
    const sys_seconds instant{seconds{epochSeconds}};
    const sys_days day = floor<days>(instant);
    const year_month_day date{day};
    const hh_mm_ss<seconds> time{instant - day};
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u %02lld:%02lld:%02lld",
        static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
        static_cast<unsigned>(date.day()), static_cast<long long>(time.hours().count()),
        static_cast<long long>(time.minutes().count()),
        static_cast<long long>(time.seconds().count()));
    return text;
}

// The values of one site as the program would hold them.
struct Site
{
    int id = 0;
    std::string url;
    std::string method;
    bool active = true;
    int tInterval = 10;
    // Text in the form storedText gives, bound as it stands.
    std::string lastChecked;
    bool alertEmail = false;
    std::string email;
    // Empty for a site without a login; insertSites then stores null.
    std::string userName;
    std::string password; // set afterwards through the store, so it is kept protected
    bool status = true;
    int success = 0;
    int failure = 0;
};

// Most values follow from the id by remainders, the others are drawn from the generator. insertLog
// goes on with the same generator, so adding, dropping or reordering a draw here changes the log
// rows as well.
std::vector<Site> makeSites(std::mt19937 &random, qint64 now)
{
    static const std::array<const char *, 8> hosts = {"www.shop", "api.service", "status.cloud",
        "portal.bank", "mail.host", "cdn.media", "app.saas", "intranet.corp"};
    static const std::array<const char *, 6> domains = {
        ".example.com", ".example.net", ".example.org", ".test", ".example.de", ".example.co.uk"};
    static const std::array<const char *, 6> paths = {
        "/", "/health", "/login.php", "/api/v2/status", "/index.html", "/search?q=monitor&page=1"};
    static const std::array<int, 7> intervals = {5, 10, 15, 30, 60, 120, 240};

    std::uniform_int_distribution<qint64> checkedAgo(0, lastCheckedSpread);
    std::uniform_int_distribution<int> counter(0, 5000);
    std::vector<Site> sites;
    sites.reserve(siteCount);
    for (int i = 1; i <= siteCount; ++i) {
        Site site;
        site.id = i;
        site.url = std::string(i % 7 == 0 ? "http://" : "https://") + hosts[i % hosts.size()]
            + std::to_string(i) + domains[(i / 8) % domains.size()] + paths[(i / 3) % paths.size()];
        site.method = i % 5 == 0 ? "POST" : "GET";
        // Ids ending in 7 are inactive, 1,000 of the 10,000.
        site.active = i % 10 != 7;
        site.tInterval = intervals[static_cast<size_t>(random() % intervals.size())];
        site.lastChecked = storedText(now - checkedAgo(random));
        site.alertEmail = i % 3 == 0;
        site.email = site.alertEmail ? "ops" + std::to_string(i % 40) + "@example.com" : "";
        // Every fourth site, 2,500 in all, has a login. The password draw happens for these sites
        // only, so changing the condition also shifts the later draws.
        if (i % 4 == 0) {
            site.userName = "monitor" + std::to_string(i % 100);
            site.password = "S3cret-" + std::to_string(random() % 1000000) + "!x";
        }
        site.status = random() % 10 != 0;
        site.success = counter(random);
        // The integer division keeps failures between 0 and 250, against up to 5000 successes.
        site.failure = counter(random) / 20;
        sites.push_back(std::move(site));
    }
    return sites;
}

// Expects the schema to exist and the caller to have opened the transaction. Each of the 13
// parameters is bound for every row, so no value depends on the row before.
void insertSites(sqlite3 *db, const std::vector<Site> &sites)
{
    BulkInsert insert(db,
        "insert into sites (idSite,url,method,active,tInterval,lastChecked,"
        "alertEmail,email,sUserName,sPassWord,status,success,failure)"
        " values (?,?,?,?,?,?,?,?,?,?,?,?,?)");
    for (const Site &site : sites) {
        insert.bind(1, site.id);
        insert.bind(2, site.url);
        insert.bind(3, site.method);
        insert.bind(4, site.active ? 1 : 0);
        insert.bind(5, site.tInterval);
        insert.bind(6, site.lastChecked);
        insert.bind(7, site.alertEmail ? 1 : 0);
        insert.bind(8, site.email);
        if (site.userName.empty())
            insert.bindNull(9);
        else
            insert.bind(9, site.userName);
        // The plain password is not written here; the column stays null until populate hands the
        // password to updateSites.
        insert.bindNull(10);
        insert.bind(11, site.status ? 1 : 0);
        insert.bind(12, site.success);
        insert.bind(13, site.failure);
        insert.run();
    }
}

void insertPostVars(sqlite3 *db, const std::vector<Site> &sites)
{
    static const std::array<const char *, postVarsPerSite> names = {"username", "token", "action"};
    BulkInsert insert(db, "insert into postVars (idSite,pname,pvalue) values (?,?,?)");
    for (const Site &site : sites) {
        // The values stand in the order of the names above. Site 3 gets username "user3", token
        // "a1b2c3d4e5f6-23757" and action "check status". At 10,000 sites the product stays below
        // 80 million, well within an int.
        const std::array<std::string, postVarsPerSite> values
            = {"user" + std::to_string(site.id), "a1b2c3d4e5f6-" + std::to_string(site.id * 7919),
                site.id % 2 ? "check status" : "login&continue"};
        for (int v = 0; v < postVarsPerSite; ++v) {
            const std::string name = names[static_cast<size_t>(v)];
            insert.bind(1, site.id);
            insert.bind(2, name);
            insert.bind(3, values[static_cast<size_t>(v)]);
            insert.run();
        }
    }
}

// Writes the rows in time order, each for a randomly picked site, with about one in twenty failed.
// The sites must be the full list from makeSites, since the index is drawn up to siteCount - 1.
void insertLog(sqlite3 *db, const std::vector<Site> &sites, std::mt19937 &random, qint64 now)
{
    // The HTTP errors carry a short page as content; the two failures with code 0 carry none.
    struct Failure
    {
        int code;
        const char *description;
        const char *content;
    };
    static const std::array<Failure, 5> failures = {{
        {404, "Not Found",
            "<html><head><title>404 Not Found</title></head><body><h1>Not "
            "Found</h1></body></html>"},
        {500, "Internal Server Error",
            "<html><body><h1>500 Internal Server Error</h1><p>Please try again "
            "later.</p></body></html>"},
        {503, "Service Unavailable",
            "<html><body>The service is temporarily unavailable.</body></html>"},
        {0, "Operation timed out", ""},
        {0, "Host www.shop.example.com not found", ""},
    }};
    BulkInsert insert(db,
        "insert into log (idSite,url,status,errCode,errDescription,content,dateStamp)"
        " values (?,?,?,?,?,?,?)");
    std::uniform_int_distribution<int> siteIndex(0, siteCount - 1);
    const std::string ok = "OK";
    const std::string empty;
    const qint64 first = now - logSpread;
    for (int row = 0; row < logRowCount; ++row) {
        const Site &site = sites[static_cast<size_t>(siteIndex(random))];
        const bool status = random() % 20 != 0;
        // Drawn for successful rows too, where it goes unused, so the number of draws does not
        // depend on the status.
        const Failure &failure = failures[random() % failures.size()];
        const std::string description = status ? ok : failure.description;
        const std::string content = status ? empty : failure.content;
        // Multiplying first keeps the spread exact: row 500,000 falls 1,296,000 seconds, or 15
        // days, after the first. Dividing first would truncate 2.592 to 2 seconds a row and cover
        // only about 23 days. The product reaches some 2.6 million million, so it needs the 64
        // bits of logSpread.
        const std::string stamp = storedText(first + logSpread * row / logRowCount);
        insert.bind(1, site.id);
        insert.bind(2, site.url);
        insert.bind(3, status ? 1 : 0);
        insert.bind(4, status ? 200 : failure.code);
        insert.bind(5, description);
        insert.bind(6, content);
        insert.bind(7, stamp);
        insert.run();
    }
}

QString qs(const std::string &text)
{
    return QString::fromStdString(text);
}

// Fills the program directory's database: the store makes the schema, the rows
// go in through reused statements in one transaction, and the passwords go
// through the store so that they are kept the way the program keeps them.
void populate(const QString &directory, const PasswordProtector &protector, const Clock &clock)
{
    // The fixed seed repeats the same generator sequence on each run; the dates still move with
    // the clock.
    std::mt19937 random(20260310);
    const qint64 now = clock.nowUtc().toSecsSinceEpoch();
    const std::vector<Site> sites = makeSites(random, now);

    m store(directory, protector, clock);
    SqliteConnection &connection = store.connection();
    // SQLite reads a negative cache size as KiB, so this is 256 MiB. It holds for this connection
    // only and is not kept in the database file.
    connection.execute(QStringLiteral("PRAGMA cache_size = -262144"));
    connection.execute(QStringLiteral("BEGIN"));
    // The site rows must be in before the updateSites loop below, which fills in rows that already
    // exist.
    insertSites(connection.handle(), sites);
    insertPostVars(connection.handle(), sites);
    insertLog(connection.handle(), sites, random, now);
    // updateSites writes every column but lastChecked and the counters, so the
    // spread of check times stays as inserted.
    for (const Site &site : sites) {
        if (site.password.empty())
            continue;
        store.updateSites(static_cast<qint16>(site.id), qs(site.url), qs(site.method), site.active,
            static_cast<qint16>(site.tInterval), site.alertEmail, qs(site.email), qs(site.userName),
            qs(site.password));
    }
    connection.execute(QStringLiteral("COMMIT"));
}

int run(const QString &directory)
{
    // The key is new on each run, so the stores opened below must get this same protector to match
    // the passwords populate has stored.
    const PasswordProtector protector(PasswordProtector::generateKey());
    const ManualClock clock(QDateTime::currentDateTimeUtc());

    const auto populateStart = SteadyClock::now();
    populate(directory, protector, clock);
    printFigure("store_populate", millisecondsSince(populateStart) / 1000, "s");

    Targets targets;

    // An optional, so that the store can be closed before opening is timed.
    std::optional<m> store;
    store.emplace(directory, protector, clock);
    const int allSites = store->getArraySites(0).rowBound();
    const int dueSites = store->getArraySitesActiveTrue(0).rowBound();
    // Stops the run when the database is not filled as planned, since timings on fewer sites would
    // mislead.
    if (allSites != siteCount)
        throw std::runtime_error(
            "getArraySites(0) answered " + std::to_string(allSites) + " sites");
    std::fprintf(stderr, "store: %d sites, %d due, %d POST variables, %d log rows\n", allSites,
        dueSites, siteCount * postVarsPerSite, logRowCount);

    targets.measure(
        "store_getArraySites_all", medianMilliseconds(2, 11, [&] { store->getArraySites(0); }), 50);
    targets.measure("store_getArraySitesActiveTrue_due",
        medianMilliseconds(2, 11, [&] { store->getArraySitesActiveTrue(0); }), 50);
    targets.measure(
        "store_getMinWaitTime", medianMilliseconds(2, 11, [&] { store->getMinWaitTime(); }), 50);

    // The check log is switched on before the log writes are timed.
    store->setControl(QStringLiteral("clogs"), true);
    int call = 0;
    targets.measure("store_writeLog",
        medianMilliseconds(10, 200,
            [&] {
                // The counter runs on across runs and the ids wrap after 10,000. It is raised
                // here, so the lines below see the new value: the first call logs site 1 as up
                // with 200, the tenth logs site 10 as down with 503.
                const qint16 idSite = static_cast<qint16>(1 + call++ % siteCount);
                store->writeLog(idSite,
                    QStringLiteral("https://www.shop%1.example.com/health").arg(idSite),
                    call % 10 != 0, call % 10 ? 200 : 503,
                    call % 10 ? QStringLiteral("OK") : QStringLiteral("Service Unavailable"),
                    QString());
            }),
        1);
    // The reads were timed before writeLog added rows; now this store is closed so that the next
    // figure opens the file afresh.
    store.reset();

    // Opening: constructing the store on the existing file, as the program does at start.
    std::optional<m> opened;
    // The second callback empties the optional after a run. Otherwise emplace would first destroy
    // the previous store, and closing it would count towards the opening time.
    targets.measure("store_open",
        medianMilliseconds(
            2, 21, [&] { opened.emplace(directory, protector, clock); }, [&] { opened.reset(); }),
        100);
    opened.reset();

    targets.print("store");
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication::setApplicationName(QStringLiteral("sentrel-bench-store"));
    // Lives until run has returned. No event loop is started here; run does its work directly.
    QCoreApplication app(argc, argv);
    return runInTemporaryDirectory(run);
}
