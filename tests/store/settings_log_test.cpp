/*
 * Checks how the store keeps its settings and its check log. Settings go in through setControl and
 * come out through getControl, both by key, and the tests then confirm the result by reading it
 * back, with raw SQL on the control table or after reopening the database. The log is filled by
 * writeLog, which depends on the clogs setting, so the two halves share one subject. Raw updates
 * through connection() produce states that the setters are not used for here, such as NULL columns
 * or a missing settings row.
 */
#include "store/store.h"
#include "store/store_error.h"
#include "support/store_fixture.h"

#include <QMetaType>

using namespace Qt::Literals::StringLiterals;

namespace sentrel::test {
namespace {

// Spelled in lower case because WritesOneSettingAndLeavesTheOthers compares these with
// c.key.toLower(). An entry in mixed case would not match there, and the setting just written
// would be reported as an unwanted change.
const QStringList allKeys{u"email"_s, u"smtp"_s, u"audio"_s, u"timeout"_s, u"program"_s, u"clogs"_s,
    u"creports"_s, u"cemail"_s, u"caudio"_s, u"cprogram"_s, u"smtpsecurity"_s, u"smtpusername"_s,
    u"smtppassword"_s, u"smtptrustedcert"_s};
// The settings that start empty and take free text. smtpSecurity is left out since it starts as
// "none", and timeout and the flags since they are not text. The mixed case also exercises the
// lookup, which ignores case.
const QStringList textKeys{u"email"_s, u"smtp"_s, u"audio"_s, u"program"_s, u"smtpUserName"_s,
    u"smtpPassWord"_s, u"smtpTrustedCert"_s};

void expectSetting(const QVariant &got, const QVariant &want, const QString &key)
{
    // The type is compared separately because QVariant equality converts between numbers: an int
    // 30 equals a qlonglong 30, so the second check alone would let a changed type through.
    EXPECT_EQ(got.typeId(), want.typeId()) << key.toStdString() << " answered " << got.typeName();
    EXPECT_EQ(got, want) << key.toStdString();
}

class SettingsTest : public StoreTest
{
protected:
    // Answers the values in the order of allKeys, so the same index in two snapshots belongs to
    // the same key.
    QVariantList allSettings()
    {
        QVariantList values;
        for (const QString &key : allKeys)
            values << store->getControl(key);
        return values;
    }

    // Everything a refused key must leave alone: the settings row and the tables.
    QList<QVariantList> databaseState()
    {
        // The sql column of sqlite_master is included so that a dropped or altered table shows up
        // as well as a changed value, and the ordering by name keeps two snapshots comparable.
        return rows(u"select * from control"_s)
            + rows(u"select type, name, sql from sqlite_master order by name"_s);
    }

    int logRows() { return scalar(u"select count(*) from log"_s).toInt(); }
};

TEST_F(SettingsTest, NewDatabaseHasTheDefaultSettings)
{
    for (const QString &key : textKeys)
        EXPECT_TRUE(store->getControl(key).toString().isEmpty()) << key.toStdString();
    // The expected value has to be a qlonglong; a plain 30 would make an int variant and fail the
    // type check in expectSetting.
    expectSetting(store->getControl(u"timeout"_s), QVariant(qlonglong(30)), u"timeout"_s);
    expectSetting(store->getControl(u"clogs"_s), true, u"clogs"_s);
    expectSetting(store->getControl(u"creports"_s), true, u"creports"_s);
    for (const QString &key : {u"cemail"_s, u"caudio"_s, u"cprogram"_s})
        expectSetting(store->getControl(key), false, key);
    expectSetting(store->getControl(u"smtpSecurity"_s), u"none"_s, u"smtpSecurity"_s);
}

// The written value and the expected answer are separate because the store may change the type:
// the timeout is written as the text "45" and comes back as the number 45.
struct SettingCase
{
    QString key;
    QVariant value;
    QVariant expected;
};

// Found by GoogleTest through the argument's namespace; it makes a failing case show its key
// instead of the raw bytes of the struct.
void PrintTo(const SettingCase &c, std::ostream *os)
{
    *os << c.key.toStdString();
}

class SettingTest : public SettingsTest, public ::testing::WithParamInterface<SettingCase>
{
};

TEST_P(SettingTest, WritesOneSettingAndLeavesTheOthers)
{
    const SettingCase c = GetParam();
    // Taken before the write, so that the loop below can tell a write to the wrong column from a
    // value that was there already.
    const QVariantList before = allSettings();

    store->setControl(c.key, c.value);

    // The key is read back as written, in lower case and in upper case: "TimeOut" has to answer
    // the same as "timeout" and "TIMEOUT".
    for (const QString &spelling : {c.key, c.key.toLower(), c.key.toUpper()})
        expectSetting(store->getControl(spelling), c.expected, spelling);
    const QVariantList after = allSettings();
    for (int i = 0; i < allKeys.size(); ++i) {
        if (allKeys[i] != c.key.toLower()) {
            EXPECT_EQ(after[i], before[i]) << allKeys[i].toStdString();
        }
    }

    // Reading again from a newly opened database shows that the value reached the file and was not
    // merely remembered by the store object.
    reopen();
    expectSetting(store->getControl(c.key), c.expected, c.key);
}

// The flag cases write the opposite of the default, so a write that did nothing would fail: cLogs
// starts true and is set to false, cEmail starts false and is set to true. The texts carry quotes,
// bars and a %1, which have to come back untouched.
INSTANTIATE_TEST_SUITE_P(Keys, SettingTest,
    ::testing::Values(
        SettingCase{u"email"_s, u"o'brien|ops@example.com"_s, u"o'brien|ops@example.com"_s},
        SettingCase{u"SMTP"_s, u"mail.example.com"_s, u"mail.example.com"_s},
        SettingCase{u"Audio"_s, u"/home/it's/alert.wav"_s, u"/home/it's/alert.wav"_s},
        SettingCase{u"program"_s, u"notify-send 'Site down' \"%1\" | logger"_s,
            u"notify-send 'Site down' \"%1\" | logger"_s},
        SettingCase{u"timeout"_s, u"45"_s, qlonglong(45)},
        SettingCase{u"TimeOut"_s, u"180"_s, qlonglong(180)}, SettingCase{u"cLogs"_s, false, false},
        SettingCase{u"cReports"_s, false, false}, SettingCase{u"cEmail"_s, true, true},
        SettingCase{u"CAUDIO"_s, true, true}, SettingCase{u"cprogram"_s, true, true},
        SettingCase{u"smtpSecurity"_s, u"starttls"_s, u"starttls"_s},
        SettingCase{u"smtpUserName"_s, u"alerts@example.com"_s, u"alerts@example.com"_s},
        SettingCase{u"smtpPassWord"_s, u"app pass'word"_s, u"app pass'word"_s},
        SettingCase{u"smtpTrustedCert"_s, u"AB:CD:01"_s, u"AB:CD:01"_s}));

// One flag starts true and the other false, so between them both directions are real changes:
// cLogs goes true, true, false and cEmail goes false, true, false.
TEST_F(SettingsTest, FlagsSwitchBothWays)
{
    for (const QString &key : {u"cLogs"_s, u"cEmail"_s}) {
        store->setControl(key, true);
        expectSetting(store->getControl(key), true, key);
        store->setControl(key, false);
        expectSetting(store->getControl(key), false, key);
    }
}

class InvalidKeyTest : public SettingsTest, public ::testing::WithParamInterface<NamedText>
{
};

// Reading and writing get a try block each, since the exception from getControl would otherwise
// skip setControl. ADD_FAILURE is used because FAIL would leave the test before the second half.
TEST_P(InvalidKeyTest, KeyOutsideTheTenIsRefusedAndChangesNothing)
{
    const QList<QVariantList> before = databaseState();
    try {
        store->getControl(GetParam().text);
        ADD_FAILURE() << "getControl took the key";
    } catch (const StoreError &error) {
        EXPECT_EQ(error.kind(), StoreError::Kind::InvalidKey);
    }
    try {
        store->setControl(GetParam().text, u"x"_s);
        ADD_FAILURE() << "setControl took the key";
    } catch (const StoreError &error) {
        EXPECT_EQ(error.kind(), StoreError::Kind::InvalidKey);
    }
    EXPECT_EQ(databaseState(), before);
}

// The cases include real columns that are no settings, id of the control table and url of the
// sites table, and near misses that show that keys are neither trimmed nor matched by their
// beginning. The last two would change data or drop a table if the key were pasted into a
// statement.
INSTANTIATE_TEST_SUITE_P(Keys, InvalidKeyTest,
    ::testing::Values(NamedText{"IdColumn", u"id"_s}, NamedText{"Empty", QString()},
        NamedText{"LongerName", u"emails"_s}, NamedText{"TrailingSpace", u"email "_s},
        NamedText{"SiteColumn", u"url"_s}, NamedText{"Assignment", u"email = 'x' --"_s},
        NamedText{"SecondStatement", u"timeout; drop table control"_s}));

// A refused value must leave the old one standing, so the default of 30 is still there after each
// attempt; "12.5" is a number but not a whole one.
TEST_F(SettingsTest, TimeoutMustBeAWholeNumber)
{
    for (const QString &value : {u"abc"_s, u"12.5"_s}) {
        EXPECT_THROW(store->setControl(u"timeout"_s, value), StoreError) << value.toStdString();
        EXPECT_EQ(store->getControl(u"timeout"_s), QVariant(qlonglong(30)));
    }
}

// A NULL column answers a null variant, also for the number and the flag. That differs from a
// missing row, which answers empty text.
TEST_F(SettingsTest, EmptyColumnAnswersNull)
{
    store->connection().run(u"update control set email = NULL, timeout = NULL, cemail = NULL"_s);
    for (const QString &key : {u"email"_s, u"timeout"_s, u"cemail"_s})
        EXPECT_TRUE(store->getControl(key).isNull()) << key.toStdString();
}

TEST_F(SettingsTest, MissingSettingsRowAnswersEmptyText)
{
    store->connection().run(u"delete from control"_s);
    for (const QString &key : allKeys) {
        const QVariant value = store->getControl(key);
        // Without a row even timeout and the flags answer a string, so a caller that checks the
        // type gets no number or bool here.
        EXPECT_EQ(value.typeId(), QMetaType::QString) << key.toStdString();
        EXPECT_TRUE(value.toString().isEmpty()) << key.toStdString();
    }
    // Writing without a settings row is silently without effect: no exception comes, and the count
    // below shows that no row was inserted.
    EXPECT_NO_THROW(store->setControl(u"email"_s, u"x@example.com"_s));
    EXPECT_NO_THROW(store->setControl(u"clogs"_s, true));
    EXPECT_EQ(scalar(u"select count(*) from control"_s).toInt(), 0);
}

// While held (a check pass), the settings are those read at the hold, with the
// store's own writes of them; once released they are read afresh.
TEST_F(SettingsTest, HeldSettingsFollowTheStoresWritesUntilReleased)
{
    store->setControl(u"clogs"_s, true);
    store->holdSettings();
    // Changed behind the store's back, so the held copy still says true.
    store->connection().run(u"update control set clogs = 0"_s);
    EXPECT_TRUE(store->settings().logChecks);

    // The store's own write brings the held copy up to date as a whole: the new address appears,
    // and so does the raw change to clogs made before it.
    store->setControl(u"email"_s, u"held@example.com"_s);
    EXPECT_EQ(store->settings().senderEmail, u"held@example.com"_s);
    EXPECT_FALSE(store->settings().logChecks);

    // saveSettings takes the complete set, so the change starts from the current values; a fresh
    // Settings would overwrite the address too.
    Settings values = store->settings();
    values.logChecks = true;
    store->saveSettings(values);
    EXPECT_TRUE(store->settings().logChecks);

    store->releaseSettings();
    // The same statement went unnoticed during the hold; now the next call to settings() sees it.
    store->connection().run(u"update control set clogs = 0"_s);
    EXPECT_FALSE(store->settings().logChecks);
}

TEST_F(SettingsTest, LogGetsOneRowPerCheckStampedWithTheClock)
{
    store->writeLog(3, u"http://a.example/?q='1'"_s, false, -2146697211,
        u"Server 'a.example' | not found"_s, u"<p>it's down</p>"_s);
    // The fixture's clock stood at 10:00:30, so 61 seconds later the second row is stamped
    // 10:01:31. The distinct stamps also give the ordering by dateStamp a definite result.
    clock.advanceSeconds(61);
    store->writeLog(4, u"http://b.example"_s, true, 0, QString(), QString());

    const QList<QVariantList> log = rows(
        u"select idSite, url, status, errCode, errDescription, content, dateStamp from log order by dateStamp"_s);
    // An assertion that ends the test, because the subscripts below would run past a shorter list.
    ASSERT_EQ(log.size(), 2);
    EXPECT_EQ(log[0][0].toInt(), 3);
    EXPECT_EQ(log[0][1].toString(), u"http://a.example/?q='1'"_s);
    EXPECT_FALSE(log[0][2].toBool());
    EXPECT_EQ(log[0][3].toLongLong(), -2146697211);
    EXPECT_EQ(log[0][4].toString(), u"Server 'a.example' | not found"_s);
    EXPECT_EQ(log[0][5].toString(), u"<p>it's down</p>"_s);
    EXPECT_EQ(log[0][6].toString(), u"2026-03-10 10:00:30"_s);
    EXPECT_EQ(log[1][0].toInt(), 4);
    EXPECT_TRUE(log[1][2].toBool());
    EXPECT_EQ(log[1][3].toLongLong(), 0);
    EXPECT_TRUE(log[1][5].toString().isEmpty());
    EXPECT_EQ(log[1][6].toString(), u"2026-03-10 10:01:31"_s);
}

struct LoggingOffCase
{
    // A plain function pointer is enough since the lambdas below capture nothing.
    const char *name;
    void (*switchOff)(m &store);
};

void PrintTo(const LoggingOffCase &c, std::ostream *os)
{
    *os << c.name;
}

class LoggingOffTest : public SettingsTest, public ::testing::WithParamInterface<LoggingOffCase>
{
};

TEST_P(LoggingOffTest, WritesNoRow)
{
    GetParam().switchOff(*store);
    store->writeLog(1, u"http://localhost"_s, false, 1, u"failed"_s, u"page"_s);
    EXPECT_EQ(logRows(), 0);
}

// Logging needs a flag that is really true: a NULL flag and a missing settings row both count as
// off, although a new database starts with logging on.
INSTANTIATE_TEST_SUITE_P(Settings, LoggingOffTest,
    ::testing::Values(
        LoggingOffCase{"False", [](m &store) { store.setControl(u"cLogs"_s, false); }},
        LoggingOffCase{"Empty",
            [](m &store) { store.connection().run(u"update control set clogs = NULL"_s); }},
        LoggingOffCase{
            "NoSettingsRow", [](m &store) { store.connection().run(u"delete from control"_s); }}));

TEST_F(SettingsTest, ClearLogEmptiesTheLog)
{
    // Clearing a log that is already empty is no error.
    EXPECT_NO_THROW(store->clearLog());
    for (int i = 0; i < 3; ++i)
        store->writeLog(1, u"http://localhost"_s, i % 2 == 0, i, QString(), QString());
    ASSERT_EQ(logRows(), 3);
    store->clearLog();
    EXPECT_EQ(logRows(), 0);
    // The log still takes rows after it was cleared.
    store->writeLog(1, u"http://localhost"_s, true, 0, QString(), QString());
    EXPECT_EQ(logRows(), 1);
}

using SettingsTextTest = StoreTestWithParam<NamedText>;

// Sends the same text through the settings and the log's three text columns. The closing count
// shows that the control table still has its single row after the awkward writes.
TEST_P(SettingsTextTest, SettingsAndLogKeepTheirText)
{
    const QString text = GetParam().text;
    for (const QString &key : textKeys) {
        store->setControl(key, text);
        EXPECT_EQ(store->getControl(key).toString(), text) << key.toStdString();
    }
    store->writeLog(1, text, false, 500, text, text);
    EXPECT_EQ(rows(u"select url, errDescription, content from log"_s),
        (QList<QVariantList>{{text, text, text}}));
    EXPECT_EQ(scalar(u"select count(*) from control"_s).toInt(), 1);
}

INSTANTIATE_TEST_SUITE_P(AwkwardTexts, SettingsTextTest, ::testing::ValuesIn(awkwardTexts()));

} // namespace
} // namespace sentrel::test
