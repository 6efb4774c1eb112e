#include "store/schema.h"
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

    connection().execute(u"PRAGMA user_version = 5"_s);
    schema::upgrade(connection(), twoSteps);
    EXPECT_EQ(version(), 5);
    reopen();
    EXPECT_EQ(version(), 5);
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

} // namespace
} // namespace sentrel::test
