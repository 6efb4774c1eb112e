#include "store/schema.h"
#include "store/store.h"
#include "store/store_error.h"
#include "support/older_database.h"
#include "support/store_fixture.h"

using namespace Qt::Literals::StringLiterals;

namespace sentrel::test {
namespace {

// A schema with two later versions, as features beyond the first add them.
const std::vector<schema::Step> twoSteps{
    {{"sites", "extraA", "INTEGER NOT NULL DEFAULT 7"}},
    {{"sites", "extraB", "TEXT DEFAULT 'x'"}, {"log", "extraC", "INTEGER"}},
};

class SchemaTest : public StoreTest
{
protected:
    SqliteConnection &connection() { return store->connection(); }
    int version() { return schema::version(connection()); }
};

// An older database is brought up step by step: every added column appears
// with its default on the rows it already had, and the version counts the steps.
TEST_F(SchemaTest, AnOlderDatabaseGainsEachStepsColumnsWithTheirDefaults)
{
    const qint16 id = store->addSite();
    ASSERT_EQ(version(), static_cast<int>(schema::steps().size()));
    connection().execute(u"PRAGMA user_version = 0"_s);

    schema::upgrade(connection(), twoSteps);

    EXPECT_EQ(version(), 2);
    EXPECT_EQ(rows(u"select extraA, extraB from sites where idSite = ?"_s, {id}),
        (QList<QVariantList>{{7, u"x"_s}}));
    EXPECT_EQ(scalar(u"select count(*) from pragma_table_info('log') where name = 'extraC'"_s), 1);
}

// A step already done, or a column that is already there, is not done again;
// a database of a newer program keeps its version.
TEST_F(SchemaTest, DoneStepsAndNewerDatabasesAreLeftAsTheyAre)
{
    connection().execute(u"PRAGMA user_version = 0"_s);
    connection().execute(u"ALTER TABLE sites ADD COLUMN extraA INTEGER NOT NULL DEFAULT 7"_s);
    schema::upgrade(connection(), twoSteps);
    EXPECT_EQ(version(), 2);

    schema::upgrade(connection(), twoSteps);
    EXPECT_EQ(version(), 2);

    const int newer = static_cast<int>(schema::steps().size()) + 1;
    connection().execute(u"PRAGMA user_version = %1"_s.arg(newer));
    schema::upgrade(connection(), twoSteps);
    EXPECT_EQ(version(), newer);
    reopen();
    EXPECT_EQ(version(), newer);
}

// A database whose version counts steps taken in another order (an earlier
// build numbered the mail security step first): every step's columns that are
// missing still come, whatever the version says.
TEST_F(SchemaTest, AStepMissingBehindTheVersionStillComes)
{
    const qint16 id = store->addSite();
    for (const char *column : {"compareMode", "comparePattern", "compareTrim"})
        connection().execute(u"ALTER TABLE sites DROP COLUMN %1"_s.arg(QLatin1String(column)));
    connection().execute(u"PRAGMA user_version = 1"_s);

    reopen();

    EXPECT_EQ(version(), static_cast<int>(schema::steps().size()));
    EXPECT_EQ(rows(u"select compareMode, comparePattern, compareTrim from sites"_s),
        (QList<QVariantList>{{u"exact"_s, QString(), 0}}));
    EXPECT_TRUE(store->site(id).has_value());
}

// A database from before the check measures: its log and sites lack the
// columns, which come as nulls; checks then record their measures.
TEST_F(SchemaTest, ADatabaseFromBeforeTheMeasuresGainsThemAsNulls)
{
    const qint16 id = store->addSite();
    store->writeLog(id, u"http://a.example/"_s, true, 0, QString(), QString());
    // Nor had such a database the log's hourly totals.
    connection().execute(u"DROP TRIGGER log_hours"_s);
    connection().execute(u"DROP TABLE logHours"_s);
    connection().execute(u"DROP INDEX log_day"_s);
    connection().execute(u"DROP INDEX log_period"_s);
    for (const char *column : {"responseMs", "httpStatus", "certDays"}) {
        connection().execute(u"ALTER TABLE log DROP COLUMN %1"_s.arg(QLatin1String(column)));
        connection().execute(u"ALTER TABLE sites DROP COLUMN %1"_s.arg(QLatin1String(column)));
    }
    connection().execute(u"ALTER TABLE sites DROP COLUMN certWarned"_s);
    connection().execute(u"ALTER TABLE control DROP COLUMN certWarnDays"_s);
    connection().execute(u"CREATE INDEX log_dateStamp ON log (dateStamp)"_s);
    connection().execute(u"PRAGMA user_version = 0"_s);

    reopen();

    EXPECT_EQ(version(), static_cast<int>(schema::steps().size()));
    EXPECT_EQ(rows(u"select responseMs, httpStatus, certDays from log"_s),
        (QList<QVariantList>{{QVariant(), QVariant(), QVariant()}}));
    EXPECT_EQ(store->site(id)->measures, CheckMeasures{});
    EXPECT_FALSE(store->settings().certWarnDays);
    EXPECT_EQ(scalar(u"select count(*) from sqlite_master where name = 'log_dateStamp'"_s), 0);
    store->testSite(id, u"page"_s, 0, QString(), 200, {120, 200, std::nullopt});
    EXPECT_EQ(store->site(id)->measures, (CheckMeasures{120, 200, std::nullopt}));
    EXPECT_EQ(scalar(u"select count(*) from log where responseMs = 120 and httpStatus = 200"_s), 1);
}

// A database from before the alert policy gains its columns with the defaults:
// every site alerts on each failed check and never on recovery, as before.
TEST_F(SchemaTest, ADatabaseWithoutTheAlertPolicyOpensWithTheDefaults)
{
    const qint16 id = store->addSite();
    connection().run(u"update sites set status = 0, failure = 4 where idSite = ?"_s, {id});
    for (const char *column :
        {"downAfter", "alertRecovery", "alertRepeat", "failedChecks", "failingSince", "lastAlert"})
        connection().execute(u"ALTER TABLE sites DROP COLUMN "_s + QLatin1String(column));
    for (const char *column : {"closeToTray", "desktopNotify"})
        connection().execute(u"ALTER TABLE control DROP COLUMN "_s + QLatin1String(column));
    connection().execute(u"PRAGMA user_version = 0"_s);

    reopen();

    EXPECT_EQ(version(), static_cast<int>(schema::steps().size()));
    const std::optional<Site> site = store->site(id);
    ASSERT_TRUE(site);
    EXPECT_EQ(site->downAfter, 1);
    EXPECT_FALSE(site->alertRecovery);
    EXPECT_EQ(site->alertRepeat, 0);
    EXPECT_EQ(site->failedChecks, 0);
    EXPECT_FALSE(site->failingSince.isValid());
    EXPECT_FALSE(site->lastAlert.isValid());
    EXPECT_FALSE(site->status);
    EXPECT_EQ(site->failure, 4);
    EXPECT_FALSE(store->settings().closeToTray);
    EXPECT_FALSE(store->settings().desktopNotify);
}

// A database from before the report's uptime table gains its setting off:
// the report stays the page it was.
TEST_F(SchemaTest, ADatabaseWithoutTheUptimeSettingReportsWithoutTheTable)
{
    connection().execute(u"ALTER TABLE control DROP COLUMN reportUptime"_s);
    connection().execute(u"PRAGMA user_version = 0"_s);

    reopen();

    EXPECT_EQ(version(), static_cast<int>(schema::steps().size()));
    EXPECT_EQ(scalar(u"select reportUptime from control"_s), 0);
    EXPECT_FALSE(store->settings().reportUptime);
}

// A database from before the metrics settings gains them empty: no metrics
// are served or written, as before.
TEST_F(SchemaTest, ADatabaseWithoutTheMetricsSettingsServesAndWritesNone)
{
    for (const char *column : {"metricsListen", "metricsFile"})
        connection().execute(u"ALTER TABLE control DROP COLUMN "_s + QLatin1String(column));
    connection().execute(u"PRAGMA user_version = 6"_s);

    reopen();

    EXPECT_EQ(version(), static_cast<int>(schema::steps().size()));
    EXPECT_EQ(scalar(u"select metricsListen || '|' || metricsFile from control"_s), u"|"_s);
    EXPECT_EQ(store->settings().metricsListen, QString());
    EXPECT_EQ(store->settings().metricsFile, QString());
}

// A database from before maintenance windows, dependencies and grouped
// alerts gains them at their defaults: no window, no dependency, each alert
// at once; its log rows count as before, and the log's index and hourly
// totals leave out the checks a window will mark from then on.
TEST_F(SchemaTest, ADatabaseFromBeforeIncidentsOpensWithTheDefaults)
{
    const qint16 id = store->addSite();
    store->writeLog(id, u"http://a.example/"_s, true, 0, QString(), QString());
    revertToBeforeIncidents(connection());

    reopen();

    EXPECT_EQ(version(), static_cast<int>(schema::steps().size()));
    const std::optional<Site> site = store->site(id);
    ASSERT_TRUE(site);
    EXPECT_FALSE(site->dependsOn);
    EXPECT_FALSE(site->alertNewError);
    EXPECT_EQ(site->lastFailure, QString());
    EXPECT_EQ(store->settings().groupSeconds(), 0);
    EXPECT_TRUE(store->maintenanceWindows().isEmpty());
    EXPECT_EQ(scalar(u"select maintenance from log"_s), 0);
    EXPECT_TRUE(scalar(u"select sql from sqlite_master where name = 'log_day'"_s)
                    .toString()
                    .endsWith(u"WHERE maintenance = 0"_s));
    store->writeLog(id, u"http://a.example/"_s, true, 0, QString(), QString());
    store->connection().run(u"insert into log (idSite, url, status, dateStamp, maintenance)"
                            " values (?, 'http://a.example/', 0, now(), 1)"_s,
        {id});
    EXPECT_EQ(scalar(u"select sum(checks) from logHours"_s), 2) << "the window's check not counted";
}

// A database from before inconclusive checks, up-after, slow sites and canary
// addresses gains their columns with the defaults that judge every site as
// before, the day index with the inconclusive column, and the hourly totals'
// trigger that leaves inconclusive checks out.
TEST_F(SchemaTest, ADatabaseFromBeforeOfflineChecksGainsThemWithTheDefaults)
{
    const qint16 id = store->addSite();
    connection().execute(u"DROP INDEX log_day"_s);
    connection().execute(u"DROP INDEX log_period"_s);
    connection().execute(u"DROP TRIGGER log_hours"_s);
    connection().execute(u"ALTER TABLE log DROP COLUMN inconclusive"_s);
    for (const char *column : {"upAfter", "goodChecks", "slowAfterMs", "alertSlow", "slow"})
        connection().execute(u"ALTER TABLE sites DROP COLUMN "_s + QLatin1String(column));
    connection().execute(u"ALTER TABLE control DROP COLUMN canaryUrls"_s);
    // The index and the trigger as that database had them.
    connection().execute(u"CREATE INDEX log_day ON log (substr(dateStamp, 1, 10), url, status,"
                         " dateStamp, responseMs)"_s);
    connection().execute(u"CREATE TRIGGER log_hours AFTER INSERT ON log"
                         " WHEN new.url IS NOT NULL AND new.dateStamp IS NOT NULL BEGIN"
                         " INSERT INTO logHours (url, hour, checks, up, timed, sumMs)"
                         " VALUES (new.url, substr(new.dateStamp, 1, 13), 1, 0, 0, 0)"
                         " ON CONFLICT (url, hour) DO UPDATE SET checks = checks + 1; END"_s);
    connection().execute(u"PRAGMA user_version = 6"_s);

    reopen();

    EXPECT_EQ(version(), static_cast<int>(schema::steps().size()));
    const std::optional<Site> site = store->site(id);
    ASSERT_TRUE(site);
    EXPECT_EQ(site->upAfter, 1);
    EXPECT_EQ(site->goodChecks, 0);
    EXPECT_EQ(site->slowAfterMs, 0);
    EXPECT_FALSE(site->alertSlow);
    EXPECT_FALSE(site->slow);
    EXPECT_EQ(store->settings().canaryUrls, QString());
    EXPECT_EQ(
        scalar(u"select seqno from pragma_index_xinfo('log_day') where name = 'inconclusive'"_s),
        1);
    store->writeLog(id, u"http://a.example/"_s, true, 0, QString(), QString());
    store->logInconclusive(id, u"http://a.example/"_s, {u"11:Connection refused"_s, 1, {}, 0, {}, {}});
    EXPECT_EQ(rows(u"select inconclusive from log order by rowid"_s),
        (QList<QVariantList>{{0}, {1}}));
    EXPECT_EQ(scalar(u"select sum(checks) from logHours"_s), 1);
}

// A database from before snoozes were told apart from planned windows keeps
// each window it has as a planned one, which a resume leaves in force.
TEST_F(SchemaTest, WindowsFromBeforeSnoozesWereMarkedStayPlanned)
{
    const qint16 id = store->addSite();
    MaintenanceWindow move;
    move.idSite = id;
    move.kind = MaintenanceWindow::Kind::Once;
    move.fromUtc = utcAt(u"2026-03-10 09:00:00"_s);
    move.toUtc = utcAt(u"2026-03-10 18:00:00"_s);
    move.note = u"move"_s;
    store->addMaintenanceWindow(move);
    connection().execute(u"ALTER TABLE maintenance DROP COLUMN snooze"_s);
    connection().execute(u"PRAGMA user_version = 12"_s);

    reopen();

    EXPECT_EQ(version(), static_cast<int>(schema::steps().size()));
    EXPECT_EQ(scalar(u"select snooze from maintenance"_s), 0);
    EXPECT_EQ(store->endSnoozes(std::nullopt, utcAt(u"2026-03-10 10:00:00"_s)), 0);
    ASSERT_EQ(store->maintenanceWindows().size(), 1);
    EXPECT_FALSE(store->maintenanceWindows().constFirst().snooze);

    // A table lost at the latest version comes back with every column.
    connection().execute(u"DROP TABLE maintenance"_s);
    reopen();
    move.snooze = true;
    store->addMaintenanceWindow(move);
    ASSERT_EQ(store->maintenanceWindows().size(), 1);
    EXPECT_TRUE(store->maintenanceWindows().constFirst().snooze);
}

// A database made before the mail security settings gains them with the
// values that keep the plain conversation, its other settings untouched.
TEST_F(SchemaTest, AnOlderDatabaseGainsTheMailSettingsWithThePlainConversation)
{
    store->setControl(u"smtp"_s, u"mail.example.com"_s);
    for (const char *column : {"smtpSecurity", "smtpUserName", "smtpPassWord", "smtpTrustedCert"})
        connection().execute(u"ALTER TABLE control DROP COLUMN "_s + QLatin1String(column));
    connection().execute(u"PRAGMA user_version = 0"_s);

    reopen();

    EXPECT_EQ(version(), static_cast<int>(schema::steps().size()));
    const Settings settings = store->settings();
    EXPECT_EQ(settings.smtpServer, u"mail.example.com"_s);
    EXPECT_EQ(settings.smtpSecurity, u"none"_s);
    EXPECT_EQ(settings.smtpUserName, QString());
    EXPECT_EQ(settings.smtpPassWord, QString());
    EXPECT_EQ(settings.smtpTrustedCert, QString());
}

// A database from before certificate trust opens with nothing trusted; a trust
// is then stored in one form, whatever separators and letter case it came in.
TEST_F(SchemaTest, ADatabaseWithoutTrustedCertificatesTrustsNoneAndThenStoresOneForm)
{
    const qint16 id = store->addSite();
    connection().execute(u"ALTER TABLE sites DROP COLUMN trustedCert"_s);
    connection().execute(u"PRAGMA user_version = 4"_s);

    reopen();

    EXPECT_EQ(version(), static_cast<int>(schema::steps().size()));
    ASSERT_TRUE(store->site(id));
    EXPECT_EQ(store->site(id)->trustedCert, QString());
    const QString typed = u"ab cd"_s + QString(u"0f"_s).repeated(29) + u"12"_s;
    store->setTrustedCert(id, typed);
    EXPECT_EQ(store->site(id)->trustedCert, u"AB:CD:"_s + QString(u"0F:"_s).repeated(29) + u"12"_s);
    EXPECT_THROW(store->setTrustedCert(id, u"AB:CD"_s), StoreError);
    EXPECT_THROW(store->setTrustedCert(id, typed + u"z"_s), StoreError);
    EXPECT_EQ(store->site(id)->trustedCert.size(), 95);
    store->setTrustedCert(id, QString());
    EXPECT_EQ(store->site(id)->trustedCert, QString());
}

// A database at the latest version that lacks a piece of the schema (an edit
// took it, or the build that made the database came before it) has it again
// once opened; one the schema no longer has is gone.
class SchemaPieceTest : public StoreTestWithParam<NamedText>
{
protected:
    QList<QVariantList> objects()
    {
        return rows(u"select type, name from sqlite_master order by type, name"_s);
    }
};

TEST_P(SchemaPieceTest, ComesBackAtTheNextOpening)
{
    const QList<QVariantList> whole = objects();
    store->connection().execute(GetParam().text);
    ASSERT_NE(objects(), whole);

    reopen();

    EXPECT_EQ(objects(), whole);
    EXPECT_EQ(schema::version(store->connection()), static_cast<int>(schema::steps().size()));
}

INSTANTIATE_TEST_SUITE_P(Pieces, SchemaPieceTest,
    ::testing::Values(NamedText{"PostVars", u"DROP TABLE postVars"_s},
        NamedText{"LogIndex", u"DROP INDEX log_day"_s},
        NamedText{"HourlyTotalsTrigger", u"DROP TRIGGER log_hours"_s},
        NamedText{"MaintenanceWindows", u"DROP TABLE maintenance"_s},
        NamedText{"OlderLogIndex", u"CREATE INDEX log_dateStamp ON log (dateStamp)"_s},
        NamedText{"Evidence", u"DROP TABLE evidence"_s},
        NamedText{"PageVersions", u"DROP TABLE pageVersions"_s},
        NamedText{"PeriodIndex", u"DROP INDEX log_period"_s}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace sentrel::test

namespace sentrel::test {
namespace {

// A database of the first version keeps the page texts in its sites rows: at
// open they move into their own table, the sites table loses its page
// columns and gains the tags, and every site reads, checks and compares as
// before.
TEST_F(SchemaTest, PagesKeptInTheSitesRowsMoveIntoTheirOwnTable)
{
    connection().execute(u"DROP TABLE sites"_s);
    connection().execute(u"DROP TABLE sitePages"_s);
    connection().execute(u"CREATE TABLE sites (idSite INTEGER PRIMARY KEY, url TEXT,"
                         " method TEXT DEFAULT 'GET', active BOOLEAN NOT NULL DEFAULT 1,"
                         " tInterval INTEGER DEFAULT 10,"
                         " lastChecked DATETIME NOT NULL DEFAULT '2000-01-01 00:00:00',"
                         " alertEmail BOOLEAN NOT NULL DEFAULT 0, email TEXT, sUserName TEXT,"
                         " sPassWord TEXT, status BOOLEAN NOT NULL DEFAULT 0,"
                         " success INTEGER NOT NULL DEFAULT 0, failure INTEGER NOT NULL DEFAULT 0,"
                         " content_compare TEXT, content_runtime TEXT)"_s);
    const QString page = QString(60000, u'p');
    connection().run(u"INSERT INTO sites (idSite, url, status, success, content_compare,"
                     " content_runtime) VALUES (3, 'http://a.example/', 1, 7, ?, ?),"
                     " (5, 'http://b.example/', 0, 0, NULL, NULL)"_s,
        {page, u"last page"_s});
    connection().execute(u"PRAGMA user_version = 0"_s);

    reopen();

    EXPECT_EQ(version(), static_cast<int>(schema::steps().size()));
    EXPECT_EQ(scalar(u"select count(*) from pragma_table_info('sites')"
                     " where name like 'content%'"_s),
        0);
    EXPECT_EQ(rows(u"select idSite, length(content_compare), content_runtime from sitePages"_s),
        (QList<QVariantList>{{3, 60000, u"last page"_s}}));
    EXPECT_EQ(store->getContentCompare(3), page);
    EXPECT_EQ(store->getContentRuntime(3), u"last page"_s);
    EXPECT_EQ(store->getContentCompare(5), QString());
    const std::optional<Site> site = store->site(3);
    ASSERT_TRUE(site);
    EXPECT_EQ(site->url, u"http://a.example/"_s);
    EXPECT_EQ(site->success, 7);
    EXPECT_EQ(site->tags, QString());
    EXPECT_EQ(store->dueSites(1).size(), 2);
    EXPECT_TRUE(store->testSite(3, page, 0, QString()));
    EXPECT_FALSE(store->testSite(3, u"other"_s, 0, QString()));
    EXPECT_TRUE(store->testSite(5, u"first"_s, 0, QString())) << "the first page is the reference";
    EXPECT_EQ(store->getContentCompare(5), u"first"_s);

    // Opened again, the moved database is left as it is.
    reopen();
    EXPECT_EQ(store->getContentRuntime(3), u"other"_s);
    store->deleteSite(3);
    EXPECT_EQ(scalar(u"select count(*) from sitePages where idSite = 3"_s), 0);
}

// A check that got no page leaves the reference unread and as it is; the
// site row holds no page text whatever its pages.
TEST_F(SchemaTest, TheSitesRowsHoldNoPageText)
{
    const qint16 id = store->addSite();
    store->updateContentCompare(id, QString(50000, u'r'));
    store->testSite(id, QString(50000, u'x'), 0, QString());
    EXPECT_LT(scalar(u"select length(CAST(sites.idSite AS TEXT) || url || method) from sites"_s)
                  .toInt(),
        100);
    EXPECT_EQ(scalar(u"select sum(pgsize) from dbstat where name = 'sites'"_s).toInt(), 4096)
        << "one page holds the site";
    store->testSite(id, QString(), 4, u"11:timed out"_s);
    EXPECT_EQ(store->getContentCompare(id), QString(50000, u'r'));
}

} // namespace
} // namespace sentrel::test
