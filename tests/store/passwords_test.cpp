/*
 * Checks how passwords are protected, stored and read back, and where their key comes from.
 * PasswordProtector turns a plain text into a marked value that only its key opens; the store
 * applies it to site passwords and the mail password, so raw queries see the marked form and the
 * typed reads see the plain one. When the key is lost, reads turn empty but the stored value must
 * survive saves until a new password is entered. PasswordKeyLoader is driven through its finished
 * signal and must give the same key on each run.
 */
#include "store/password_key.h"
#include "store/password_protector.h"
#include "store/store.h"
#include "store/store_error.h"
#include "support/store_fixture.h"
#include "support/wait.h"

#include <QFile>
#include <QSignalSpy>

using namespace Qt::Literals::StringLiterals;

namespace sentrel::test {
namespace {

// Index of the password in the text arrays of sites, where the column comes first and the row
// second.
constexpr int passwordColumn = 10;

class ProtectTest : public ::testing::TestWithParam<NamedText>
{
};

// Runs each password through protect and unprotect, then through a copied, a foreign and an
// assigned protector, to show that the key alone decides what opens.
TEST_P(ProtectTest, ProtectedValueHidesThePasswordAndOpensWithTheKey)
{
    const QString plain = GetParam().text;
    const PasswordProtector protector(PasswordProtector::generateKey());
    const QString stored = protector.protect(plain);

    // The prefix is what tells a protected value from a plain one.
    EXPECT_TRUE(stored.startsWith(u"sb1:"_s)) << stored.toStdString();
    EXPECT_TRUE(PasswordProtector::isProtected(stored));
    EXPECT_FALSE(PasswordProtector::isProtected(plain));
    if (plain.size() >= 8) { // a shorter text may turn up in random base64 by chance
        EXPECT_FALSE(stored.contains(plain));
    }
    EXPECT_EQ(protector.unprotect(stored), plain);
    // Equal passwords must not give equal stored values, or the database would show which sites
    // share one.
    EXPECT_NE(protector.protect(plain), stored) << "two protections of one password look alike";

    const PasswordProtector copy(protector);
    EXPECT_EQ(copy.unprotect(stored), plain);
    // Not const, because it takes over the first protector's key by assignment below; after that
    // it must open what it could not before.
    PasswordProtector other(PasswordProtector::generateKey());
    EXPECT_EQ(other.unprotect(stored), QString()) << "another key opens nothing";
    EXPECT_FALSE(other.canOpen(stored));
    other = protector;
    EXPECT_EQ(other.unprotect(stored), plain);
}

// The cases cover a text of a single letter, a blank that must not count as empty, characters
// special to SQL and to separated lists, text beyond ASCII and a long value.
INSTANTIATE_TEST_SUITE_P(Passwords, ProtectTest,
    ::testing::Values(NamedText{"OneLetter", u"p"_s}, NamedText{"Space", u" "_s},
        NamedText{"Quotes", u"pa'ss|word\""_s}, NamedText{"NonAscii", u"caf\u00e9 \u20ac \u4e2d"_s},
        NamedText{"Long", QString(1000, u'k')}));

// No password stays an empty text instead of becoming a protected value, so an empty column still
// means that none is set.
TEST(PasswordProtectorTest, EmptyPasswordStaysEmpty)
{
    const PasswordProtector protector(PasswordProtector::generateKey());
    EXPECT_EQ(protector.protect(QString()), QString());
    EXPECT_EQ(protector.unprotect(QString()), QString());
}

// A value without the prefix passes through as it is, and counts as one that can be opened.
TEST(PasswordProtectorTest, PlainValueIsAnsweredUnchanged)
{
    const PasswordProtector protector(PasswordProtector::generateKey());
    EXPECT_EQ(protector.unprotect(u"plain password"_s), u"plain password"_s);
    EXPECT_TRUE(protector.canOpen(u"plain password"_s));
}

// A protected value this key cannot open (made under a lost key, or damaged)
// is no password: it must never be sent or shown as one.
TEST(PasswordProtectorTest, ProtectedValueThatCannotBeOpenedIsAnsweredEmpty)
{
    const PasswordProtector protector(PasswordProtector::generateKey());
    QString damaged = protector.protect(u"secret"_s);
    // The middle lies well past the prefix, so the value still looks protected. Swapping A for B,
    // or anything else for A, guarantees that the character changes.
    const qsizetype at = damaged.size() / 2;
    damaged[at] = damaged[at] == u'A' ? u'B' : u'A';
    const QString otherKey
        = PasswordProtector(PasswordProtector::generateKey()).protect(u"secret"_s);

    // The values go from a bare prefix, through a body that is not base64 and one that is too
    // short, to a full value altered in one character and an intact one made under another key.
    for (const QString &value :
        {u"sb1:"_s, u"sb1:!!not base64!!"_s, u"sb1:QUJD"_s, damaged, otherKey}) {
        EXPECT_EQ(protector.unprotect(value), QString()) << value.toStdString();
        EXPECT_FALSE(protector.canOpen(value)) << value.toStdString();
    }
    // The counterpart to the loop: an intact value under its own key opens, so the refusals are
    // not due to the protector itself.
    EXPECT_TRUE(protector.canOpen(protector.protect(u"secret"_s)));
}

TEST(PasswordProtectorTest, KeyOfAnotherSizeIsRefused)
{
    // The sizes include none at all and two odd ones, 31 and 33; a wrong key is refused when the
    // protector is made, not at its first use.
    for (int size : {0, 16, 31, 33, 64})
        EXPECT_THROW(PasswordProtector{QByteArray(size, 'k')}, StoreError) << size << " bytes";
    EXPECT_NO_THROW(PasswordProtector{QByteArray(PasswordProtector::keySize, 'k')});
}

TEST(PasswordProtectorTest, GeneratedKeysAreFullLengthAndFresh)
{
    // A fixed key would pass the size check, so a second one is drawn and must differ.
    const QByteArray first = PasswordProtector::generateKey();
    EXPECT_EQ(first.size(), PasswordProtector::keySize);
    EXPECT_NE(PasswordProtector::generateKey(), first);
}

using StorePasswordTest = StoreTest;

TEST_F(StorePasswordTest, SitePasswordIsStoredProtectedAndReadPlain)
{
    // The quote would end an SQL text if the value were pasted into a statement.
    const QString plain = u"s3cr'et|pw"_s;
    store->addSite();
    changeSite(*store, 1, [&](Site &site) {
        site.url = u"http://a.example"_s;
        site.userName = u"admin"_s;
        site.password = plain;
    });

    // Read by a plain query, past the store's own decoding, to see what the column really holds.
    const QString raw = scalar(u"select sPassWord from sites where idSite = 1"_s).toString();
    EXPECT_TRUE(raw.startsWith(u"sb1:"_s)) << raw.toStdString();
    EXPECT_FALSE(raw.contains(u"s3cr"_s));
    EXPECT_EQ(store->passwords().unprotect(raw), plain);

    // The array reads decode the password on their own path, so both are checked with either
    // argument.
    for (const TextArray &sites : {store->getArraySites(1), store->getArraySites(0),
             store->getArraySitesActiveTrue(0), store->getArraySitesActiveTrue(1)})
        EXPECT_EQ(sites(passwordColumn, 1), plain);
    // A reopened store has to read the password from the database again, under the same key.
    reopen();
    EXPECT_EQ(store->site(1).value().password, plain);

    // Under a key that cannot open it, no password is shown.
    store.reset();
    // Opened on the same directory after the first store is gone, with a fresh key in place of the
    // one that protected the password.
    m otherKey(dir.path(), PasswordProtector(PasswordProtector::generateKey()), clock);
    EXPECT_EQ(otherKey.site(1).value().password, QString());
}

TEST_F(StorePasswordTest, AfterTheKeyIsLostPasswordsReadEmptyAndKeepTheirCiphertext)
{
    store->addSite();
    store->addSite();
    changeSite(*store, 1, [](Site &site) {
        site.url = u"http://a.example"_s;
        site.userName = u"admin"_s;
        site.password = u"pw1"_s;
    });
    // The second site has no password, so it has nothing to lose and must not appear in the
    // notice.
    changeSite(*store, 2, [](Site &site) { site.url = u"http://b.example"_s; });
    const QString raw = scalar(u"select sPassWord from sites where idSite = 1"_s).toString();
    EXPECT_EQ(store->unreadablePasswordsNotice(), QString());
    // Both keys are kept, because the test switches to the new one, back to the old one and to the
    // new one again. The fixture's key takes effect at the next reopen.
    const QByteArray original = key;
    const QByteArray replacement = PasswordProtector::generateKey();

    // The key store forgot the key: a new one is in use.
    key = replacement;
    reopen();
    EXPECT_EQ(store->getArraySites(1)(passwordColumn, 1), QString());
    EXPECT_EQ(store->site(1).value().password, QString());
    // Only the password depends on the key; the other fields stay readable.
    EXPECT_EQ(store->site(1).value().userName, u"admin"_s);
    const QString notice = store->unreadablePasswordsNotice();
    EXPECT_TRUE(notice.contains(u"could not be read"_s)) << notice.toStdString();
    EXPECT_TRUE(notice.contains(u"http://a.example"_s)) << notice.toStdString();
    EXPECT_FALSE(notice.contains(u"http://b.example"_s)) << notice.toStdString();

    // Saving the site as the editor shows it (no password) keeps the ciphertext.
    changeSite(*store, 1, [](Site &site) {
        site.url = u"http://a.example/x"_s;
        site.interval = 5;
    });
    // The password read empty and was saved empty, yet the column must hold the same text as
    // before. Storing the empty one would destroy a password that the old key can still open.
    EXPECT_EQ(scalar(u"select sPassWord from sites where idSite = 1"_s).toString(), raw);
    EXPECT_EQ(store->site(1).value().url, u"http://a.example/x"_s);

    // Should the old key come back, the password is there again.
    key = original;
    reopen();
    // This also shows that the save made under the wrong key did no harm.
    EXPECT_EQ(store->site(1).value().password, u"pw1"_s);
    key = replacement;
    reopen();

    // A password the user enters again replaces it.
    changeSite(*store, 1, [](Site &site) { site.password = u"pw2"_s; });
    EXPECT_EQ(store->site(1).value().password, u"pw2"_s);
    // Nothing unreadable is left, so the notice goes away without a reopen.
    EXPECT_EQ(store->unreadablePasswordsNotice(), QString());
}

// The mail server's password is kept as site passwords are, through the typed
// settings and through its key alike.
TEST_F(StorePasswordTest, MailPasswordIsStoredProtectedAndKeptWhenItsKeyIsLost)
{
    // Reads the column as it stands, without the decoding that settings and getControl do.
    const auto rawMailPassword
        = [this] { return scalar(u"select smtpPassWord from control"_s).toString(); };
    Settings settings = store->settings();
    settings.smtpPassWord = u"app-pass"_s;
    store->saveSettings(settings);
    const QString raw = rawMailPassword();
    EXPECT_TRUE(raw.startsWith(u"sb1:"_s)) << raw.toStdString();
    EXPECT_FALSE(raw.contains(u"app-pass"_s));
    reopen();
    EXPECT_EQ(store->settings().smtpPassWord, u"app-pass"_s);
    // The key is written in another case here than in the column's name and must still be found.
    EXPECT_EQ(store->getControl(u"SMTPPASSWORD"_s), u"app-pass"_s);

    // Writing through the key must protect the value just as saveSettings does.
    store->setControl(u"smtpPassWord"_s, u"second"_s);
    EXPECT_TRUE(rawMailPassword().startsWith(u"sb1:"_s));
    EXPECT_EQ(store->settings().smtpPassWord, u"second"_s);

    // A value not in the protected form reads unchanged.
    store->connection().run(u"update control set smtpPassWord = 'typed in'"_s);
    EXPECT_EQ(store->settings().smtpPassWord, u"typed in"_s);

    // Under a lost key it reads empty, and saving the settings as shown keeps it.
    store->setControl(u"smtpPassWord"_s, u"third"_s);
    // Kept for comparison: after the key changes, the column must still hold exactly this text.
    const QString underOldKey = rawMailPassword();
    key = PasswordProtector::generateKey();
    reopen();
    settings = store->settings();
    EXPECT_EQ(settings.smtpPassWord, QString());
    settings.smtpUserName = u"someone"_s;
    // Another field is changed so that the save has something to write, while the password goes
    // back as the empty text it was read as.
    store->saveSettings(settings);
    EXPECT_EQ(rawMailPassword(), underOldKey);
    // A password that is not empty does replace the unreadable one, under the new key.
    settings.smtpPassWord = u"fresh"_s;
    store->saveSettings(settings);
    EXPECT_EQ(store->settings().smtpPassWord, u"fresh"_s);
}

TEST_F(StorePasswordTest, PlainValueInTheColumnReadsUnchanged)
{
    store->addSite();
    // Written straight to the column, so the value never passes through the protector.
    store->connection().run(
        u"update sites set sPassWord = ? where idSite = 1"_s, {u"older plain value"_s});
    EXPECT_EQ(store->site(1).value().password, u"older plain value"_s);
}

TEST_F(StorePasswordTest, PasswordNeverReachesTheLog)
{
    const QString plain = u"hunter2-secret"_s;
    store->addSite();
    changeSite(*store, 1, [&](Site &site) {
        site.url = u"http://a.example/login"_s;
        site.method = u"POST"_s;
        site.userName = u"admin"_s;
        site.password = plain;
    });
    // The protected form must stay out of the log as well, so it is fetched to be searched for.
    const QString raw = scalar(u"select sPassWord from sites where idSite = 1"_s).toString();
    store->writeLog(
        1, store->site(1).value().url, false, 401, u"Unauthorized"_s, u"<p>denied</p>"_s);

    // Selecting every column means that one added to the log later is searched too.
    const QList<QVariantList> log = rows(u"select * from log"_s);
    ASSERT_EQ(log.size(), 1);
    for (const QVariant &field : log.first()) {
        EXPECT_FALSE(field.toString().contains(plain)) << field.toString().toStdString();
        EXPECT_FALSE(field.toString().contains(raw)) << field.toString().toStdString();
    }
}

class PasswordKeyLoaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The key file must sit under Qt's test locations, never among the user's files.
        ASSERT_TRUE(PasswordKeyLoader::keyFilePath().contains(u"/.qttest/"_s))
            << PasswordKeyLoader::keyFilePath().toStdString();
        // Each test starts without a key file, so the first load has to make one.
        QFile::remove(PasswordKeyLoader::keyFilePath());
    }
    void TearDown() override { QFile::remove(PasswordKeyLoader::keyFilePath()); }

    struct Result
    {
        QByteArray key;
        QString notice;
        QString error;
    };

    // Runs one loader to its end and returns what it reported. A loader that never finishes gives
    // an empty result and a failed check instead of a crash.
    static Result load()
    {
        PasswordKeyLoader loader(nullptr, 2000);
        QSignalSpy finished(&loader, &PasswordKeyLoader::finished);
        loader.start();
        // The signal may come during start itself, and wait only notices a later one, so the spy
        // is checked first.
        if (finished.isEmpty())
            finished.wait(waitMs);
        // More than one signal is a failure too, as a caller would receive two answers.
        EXPECT_EQ(finished.size(), 1);
        if (finished.isEmpty())
            return {};
        // The order of the arguments is key, notice, error, matching the fields of Result.
        const QList<QVariant> arguments = finished.takeFirst();
        return {arguments[0].toByteArray(), arguments[1].toString(), arguments[2].toString()};
    }
};

TEST_F(PasswordKeyLoaderTest, WithoutASecretStoreTheKeyLivesInAFileOnlyTheUserCanRead)
{
    const Result first = load();
    // The error is printed on failure, since it is likely to say why no key came.
    EXPECT_EQ(first.key.size(), PasswordProtector::keySize) << first.error.toStdString();
    EXPECT_FALSE(first.notice.isEmpty());

    const QString path = PasswordKeyLoader::keyFilePath();
    ASSERT_TRUE(QFile::exists(path));
    // Qt reports the current user's rights in bits of their own beside the owner's. They are
    // masked out, so that what remains is the owner, group and other bits.
    const QFileDevice::Permissions userBits
        = QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser;
    // Equality, not a test for single bits: any right for the group or others, or a right to
    // execute, makes it fail.
    EXPECT_EQ((QFile::permissions(path) & ~userBits).toInt(),
        (QFileDevice::ReadOwner | QFileDevice::WriteOwner).toInt());

    // The second loader must find the stored key. A fresh one would leave the passwords saved
    // under the first unreadable.
    const Result second = load();
    EXPECT_EQ(second.key, first.key);
    EXPECT_NO_THROW(PasswordProtector{second.key});
}

} // namespace
} // namespace sentrel::test
