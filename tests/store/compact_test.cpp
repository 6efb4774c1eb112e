/*
 * Checks the store's compact() on a real database in the test's own directory: that no record is
 * lost, which files remain, and that an aborted run leaves the store usable. The tests fill the
 * database, and many take a snapshot with contents(), run compact() or reopen(), and compare a
 * second snapshot with the first. The base fixture gathers the store's messages, so an abort is
 * judged by its return value, its message and the files left behind. Parameterised fixtures built
 * on it cover leftovers of a killed run, a second connection and a disk that fills up.
 */
#include "store/sqlite_connection.h"
#include "store/store.h"
#include "store/store_error.h"
#include "support/full_disk_vfs.h"
#include "support/sqlite_probe.h"
#include "support/store_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

using namespace Qt::Literals::StringLiterals;

namespace sentrel::test {
namespace {

class CompactTest : public StoreTest
{
protected:
    // The handler belongs to the current store object, so a fixture that replaces the store and
    // still wants messages must set it again.
    CompactTest()
    {
        store->setMessageHandler([this](const QString &text) { messages << text; });
    }

    // Gives both sites different data, with three post variables and two log rows in total. Later
    // tests count on these numbers, so a row added here changes their expected values.
    void fill()
    {
        store->addSite();
        store->addSite();
        // Quotes, a bar and an at sign in the values would show up any copying that builds SQL
        // text or splits fields without proper escaping.
        changeSite(*store, 1, [](Site &site) {
            site.url = u"http://a.example/it's"_s;
            site.method = u"post"_s;
            site.interval = 5;
            site.alertEmail = true;
            site.email = u"o'brien@example.com"_s;
            site.userName = u"user|1"_s;
            site.password = u"pa'ss"_s;
        });
        store->updateContentCompare(1, u"reference 'page'"_s);
        store->setStatus(1, true);
        store->updateStatusCounter(1, true);
        store->updateStatusCounter(2, false);
        setLastChecked(2, u"2026-03-10 09:00:00"_s);
        store->addPostVars(1, u"q"_s, u"1"_s);
        store->addPostVars(1, u"name"_s, u"a b&c"_s);
        store->addPostVars(2, u"x"_s, u"y'"_s);
        changeSettings(*store, [](Settings &values) {
            values.senderEmail = u"alerts@example.com"_s;
            values.smtpServer = u"mail.example.com"_s;
            values.timeout = 45;
            values.emailAlerts = true;
        });
        store->writeLog(
            1, u"http://a.example/it's"_s, false, 404, u"Not Found"_s, u"<p>gone</p>"_s);
        // contents() sorts the log by dateStamp alone, so the two rows need different stamps for
        // their order to be settled.
        clock.advanceSeconds(60);
        store->writeLog(2, u"http://localhost"_s, true, 0, QString(), QString());
    }

    // Everything the store holds, as the store reads it back.
    QStringList contents()
    {
        QStringList out;
        const auto number = [](qint64 value) { return QString::number(value); };
        for (const Site &site : store->sites()) {
            // Fields are joined by a control character that the test data does not contain. A
            // visible separator such as a bar could be confused with the one in "user|1" and hide
            // a value that moved between fields.
            const QStringList row{number(site.id), site.url, site.method, number(site.active),
                number(site.interval), site.lastChecked.toString(Qt::ISODate),
                number(site.alertEmail), site.email, site.userName, site.password,
                number(site.status), number(site.success), number(site.failure)};
            out << u"site "_s + row.join(u'\x1f')
                << u"compare "_s + store->getContentCompare(site.id);
            for (const PostVar &var : store->postVars(site.id))
                out << u"var "_s + var.name + u'=' + var.value;
        }
        const Settings settings = store->settings();
        // An unset timeout is written as "none", which keeps it apart from a stored 0.
        out << u"settings "_s
                + QStringList{settings.senderEmail, settings.smtpServer, settings.soundFile,
                    settings.timeout ? number(*settings.timeout) : u"none"_s,
                    settings.programCommand, number(settings.logChecks),
                    number(settings.periodicReports), number(settings.emailAlerts),
                    number(settings.soundAlerts), number(settings.programAlerts)}
                      .join(u'\x1f');
        // Selecting all columns means that a change in any log column alters the snapshot,
        // including columns that fill() does not set.
        for (const QVariantList &row : rows(u"select * from log order by dateStamp"_s)) {
            QStringList fields;
            for (const QVariant &field : row)
                fields << field.toString();
            out << u"log "_s + fields.join(u'\x1f');
        }
        return out;
    }

    // Leaves free pages in the file, which compaction removes.
    qint64 leaveFreePages()
    {
        // Storing 1 << 20 = 1048576 characters and then replacing them with nothing makes SQLite
        // put pages on its free list. This also clears the reference of site 2, so call it before
        // taking a snapshot with contents().
        store->updateContentCompare(2, QString(1 << 20, u'x'));
        store->updateContentCompare(2, QString());
        return scalar(u"pragma freelist_count"_s).toLongLong();
    }

    // Reads through a separate connection, opened just for this query, so the answer comes from
    // the named file and not from the store.
    QList<QVariantList> rowsIn(const QString &file, const QString &sql)
    {
        SqliteConnection other;
        other.open(dir.file(file));
        return rowsOf(other, sql);
    }

    // The rows of a table in another file; -1 when the file holds no such table.
    qint64 countIn(const QString &file, const QString &table)
    {
        // Any StoreError, whether from opening the file or from the query, becomes -1. An
        // expectation on the count then fails with a readable value instead of the test ending on
        // an exception. The table name goes into the SQL unquoted, so pass plain literal names.
        try {
            return rowsIn(file, u"select count(*) from "_s + table).value(0).value(0).toLongLong();
        } catch (const StoreError &) {
            return -1;
        }
    }

    // Sorting by name makes two listings comparable as lists. Directories are left out, so a
    // directory called backup.db would not appear here.
    QStringList filesInDirectory() const
    {
        return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    QStringList messages;
};

TEST_F(CompactTest, CompactKeepsEveryRecordAndLeavesBackupAndTemp)
{
    fill();
    // Without free pages the later check for a free list of 0 would prove nothing, hence the
    // assertion that there are some.
    const qint64 freePages = leaveFreePages();
    ASSERT_GT(freePages, 0);
    const QStringList before = contents();
    ASSERT_FALSE(QFile::exists(dir.file(u"temp.db"_s)));

    EXPECT_TRUE(store->compact());

    EXPECT_TRUE(messages.isEmpty());
    EXPECT_TRUE(QFile::exists(dir.file(u"sentrel.db"_s)));
    EXPECT_TRUE(QFile::exists(dir.file(u"temp.db"_s)));
    ASSERT_TRUE(QFile::exists(dir.file(u"backup.db"_s)));
    EXPECT_EQ(contents(), before);
    EXPECT_EQ(scalar(u"pragma freelist_count"_s).toLongLong(), 0);
    // The backup still has the same number of free pages as the database had before, while the
    // compacted database has none. So the backup is the state before compaction, not a second
    // compacted copy.
    EXPECT_EQ(
        rowsIn(u"backup.db"_s, u"pragma freelist_count"_s), (QList<QVariantList>{{freePages}}));
    EXPECT_EQ(rowsIn(u"backup.db"_s, u"select count(*) from sites"_s), (QList<QVariantList>{{2}}));

    // The next id after 1 and 2 shows that the store still writes. Reopening then proves that the
    // new row reached the file and not just the open connection.
    EXPECT_EQ(store->addSite(), 3);
    reopen();
    EXPECT_EQ(store->sites().size(), 3);
}

TEST_F(CompactTest, CompactTwiceSucceedsAndTheBackupHoldsTheStateBeforeIt)
{
    fill();
    EXPECT_TRUE(store->compact());
    store->addSite();
    const QStringList before = contents();

    EXPECT_TRUE(store->compact());

    EXPECT_EQ(contents(), before);
    // The first backup held the 2 sites of fill(). Finding 3 here shows that the second run
    // replaced it with the state just before that run, including the added site.
    EXPECT_EQ(rowsIn(u"backup.db"_s, u"select count(*) from sites"_s), (QList<QVariantList>{{3}}));
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(CompactTest, LeftoverTempFileIsReplaced)
{
    fill();
    QFile leftover(dir.file(u"temp.db"_s));
    ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    // Plain text is not a valid database, so compaction must replace the file and cannot write
    // into it. The count of 2 sites read from temp.db below shows that it did.
    leftover.write("left over from an earlier run");
    leftover.close();

    EXPECT_TRUE(store->compact());
    EXPECT_EQ(rowsIn(u"temp.db"_s, u"select count(*) from sites"_s), (QList<QVariantList>{{2}}));
}

TEST_F(CompactTest, FailedBackupAbortsWithAMessageAndTheStoreStaysUsable)
{
    fill();
    const QStringList before = contents();
    // A directory that is not empty can neither be overwritten by a file nor removed as an empty
    // directory, so putting a backup in place under this name has to fail.
    ASSERT_TRUE(QDir(dir.path()).mkdir(u"backup.db"_s));
    QFile blocker(dir.file(u"backup.db/keep.txt"_s));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    EXPECT_FALSE(store->compact());

    ASSERT_EQ(messages.size(), 1);
    const QString prefix = u"Aborting compact:\r\n"_s;
    EXPECT_TRUE(messages[0].startsWith(prefix)) << messages[0].toStdString();
    // The prefix alone would pass the check above, so the length makes sure that some reason
    // follows it.
    EXPECT_GT(messages[0].size(), prefix.size()) << "the message gives no reason";
    // The backup comes before the compacted copy, so a failed backup must leave no temp.db.
    EXPECT_FALSE(QFile::exists(dir.file(u"temp.db"_s)));
    EXPECT_TRUE(QFileInfo(dir.file(u"backup.db"_s)).isDir());
    EXPECT_EQ(contents(), before);
    EXPECT_EQ(store->addSite(), 3);
}

TEST_F(CompactTest, RefusesWhileAnotherConnectionHoldsTheDatabase)
{
    fill();
    const QStringList before = contents();
    SqliteConnection other;
    other.open(dir.file(u"sentrel.db"_s));
    // SQLite may put off touching the file until the first statement. The query makes sure that
    // this connection is really using the database when compact() runs.
    ASSERT_EQ(rowsOf(other, u"select count(*) from sites"_s), (QList<QVariantList>{{2}}));

    EXPECT_FALSE(store->compact());

    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(u"Aborting compact:\r\n"_s)) << messages[0].toStdString();
    EXPECT_TRUE(
        messages[0].contains(u"another program has the database open"_s, Qt::CaseInsensitive))
        << messages[0].toStdString();
    EXPECT_FALSE(QFile::exists(dir.file(u"temp.db"_s)));
    EXPECT_EQ(contents(), before);
    EXPECT_EQ(rowsOf(other, u"pragma integrity_check"_s), (QList<QVariantList>{{u"ok"_s}}));
    // Both still work on the one file: a change of one is seen by the other.
    EXPECT_EQ(store->addSite(), 3);
    EXPECT_EQ(rowsOf(other, u"select count(*) from sites"_s), (QList<QVariantList>{{3}}));

    other.close();
    // The refusal above left one message. Clearing the list lets the last check speak for the
    // second attempt alone, which succeeds once the other connection is closed.
    messages.clear();
    EXPECT_TRUE(store->compact());
    EXPECT_TRUE(messages.isEmpty());
}

// Another program has the database open, so compaction is refused: the store's
// connection keeps no lock of it, and every other program reads and writes the
// database at once, while that program still has it open and after it has gone.
TEST_F(CompactTest, ARefusedCompactionLeavesTheDatabaseToEveryOtherProgramAtOnce)
{
    fill();
    const QString database = dir.file(u"sentrel.db"_s);
    // The database is held from outside the store here. It must be held before compact() is
    // called, or there would be nothing to refuse.
    HeldDatabase reader(database, u"select count(*) from sites"_s);
    ASSERT_TRUE(reader.isHeld()) << reader.output().toStdString();

    EXPECT_FALSE(store->compact());

    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(
        messages[0].contains(u"another program has the database open"_s, Qt::CaseInsensitive))
        << messages[0].toStdString();
    EXPECT_EQ(probeDatabase(database, u"select count(*) from sites"_s), u"2"_s);
    // A statement without rows gives an empty output when it succeeds, so the comparison also
    // fails on an error text such as one about a lock.
    EXPECT_EQ(
        probeDatabase(database, u"insert into log (idSite, url) values (9, 'probe')"_s), QString());
    reader.release();
    // Two log rows from fill() plus the probe's row make 3. Deleting the probe brings the count
    // back to the 2 that the store sees below.
    EXPECT_EQ(probeDatabase(database, u"select count(*) from log"_s), u"3"_s);
    EXPECT_EQ(probeDatabase(database, u"delete from log where url = 'probe'"_s), QString());
    // The store works on as before, and sees what the others wrote.
    EXPECT_EQ(scalar(u"select count(*) from log"_s).toLongLong(), 2);
    EXPECT_EQ(store->addSite(), 3);
    EXPECT_EQ(probeDatabase(database, u"select count(*) from sites"_s), u"3"_s);
}

struct LeftoverCase
{
    const char *name;
    QStringList left; // the files a compaction left, beside sentrel.db
    QStringList kept; // those of them that the next start keeps
};

// GoogleTest finds this function through the namespace of its argument and prints the case name
// instead of the raw bytes of the struct.
void PrintTo(const LeftoverCase &c, std::ostream *os)
{
    *os << c.name;
}

class CompactLeftoverTest : public CompactTest, public ::testing::WithParamInterface<LeftoverCase>
{
};

// A compaction killed at any step leaves its files half written; the next
// start removes them and keeps the older backup and a whole compacted copy.
TEST_P(CompactLeftoverTest, TheNextStartRemovesWhatAKilledCompactionLeft)
{
    fill();
    const QStringList before = contents();
    // The store must be closed before the files are planted, because the cleaning under test
    // happens when a store starts.
    store.reset();
    for (const QString &name : GetParam().left) {
        QFile file(dir.file(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The content is text in every planted file, so what is kept or removed in these cases
        // does not depend on a file being a readable database.
        file.write(QByteArray("left by a compaction that was killed: ").repeated(1000));
    }

    reopen();

    QStringList left;
    // The database and its companions, such as sentrel.db-wal, share this prefix and come and go
    // with the open connection, so they are not counted as leftovers.
    for (const QString &name : filesInDirectory())
        if (!name.startsWith(u"sentrel.db"_s))
            left << name;
    EXPECT_EQ(left, GetParam().kept);
    EXPECT_EQ(contents(), before);
}

// The companions decide the outcome. A temp.db with a journal beside it was still being written,
// so both go. With -shm and -wal files beside it the copy was already whole, so just those two go.
// A new backup grows under backup.db.new, which is why backup.db is kept in each case.
INSTANTIATE_TEST_SUITE_P(Steps, CompactLeftoverTest,
    ::testing::Values(
        LeftoverCase{"WhileWritingTheBackup",
            {u"backup.db"_s, u"backup.db.new"_s, u"backup.db.new-journal"_s}, {u"backup.db"_s}},
        LeftoverCase{"WhileWritingTheCompactedCopy",
            {u"backup.db"_s, u"temp.db"_s, u"temp.db-journal"_s}, {u"backup.db"_s}},
        LeftoverCase{"WhileReadingTheCompactedCopy",
            {u"backup.db"_s, u"temp.db"_s, u"temp.db-shm"_s, u"temp.db-wal"_s},
            {u"backup.db"_s, u"temp.db"_s}},
        LeftoverCase{"AfterAWholeCompaction", {u"backup.db"_s, u"temp.db"_s},
            {u"backup.db"_s, u"temp.db"_s}}),
    [](const auto &info) { return std::string(info.param.name); });

// A program killed while it wrote a lot (as a compaction putting its copy in
// place) leaves the database's log as large: the next start keeps what was
// committed and shrinks the log.
TEST_F(CompactTest, TheNextStartShrinksTheLogThatAKilledProgramLeftLarge)
{
    fill();
    store.reset();
    const QString database = dir.file(u"sentrel.db"_s);
    {
        HeldDatabase writer(database,
            u"insert into log (idSite, url, content) values (1, 'large', zeroblob(4000000))"_s);
        ASSERT_TRUE(writer.isHeld()) << writer.output().toStdString();
        // Killing the writer skips the clean close, in which SQLite would normally copy the log
        // into the database and delete it. The committed row of 4000000 bytes therefore stays in
        // the -wal file.
        writer.kill();
    }
    ASSERT_GT(QFileInfo(database + u"-wal"_s).size(), 4000000);

    reopen();

    EXPECT_LT(QFileInfo(database + u"-wal"_s).size(), 100000);
    // A small log alone could also mean that it was thrown away. Finding the full length shows
    // that its content was moved into the database first.
    EXPECT_EQ(
        scalar(u"select length(content) from log where url = 'large'"_s).toLongLong(), 4000000);
    EXPECT_EQ(scalar(u"pragma integrity_check"_s), QVariant(u"ok"_s));
}

// The parameter tells whether a second connection is open on the database during compaction.
class CompactBackupTest : public CompactTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(CompactBackupTest, BackupNeverMissesACommittedRow)
{
    fill();
    // These 300 rows and the 2 from fill() give the 302 expected below. Rows committed this
    // recently may still be in the write-ahead log, where a plain copy of the main file would miss
    // them.
    for (int i = 0; i < 300; ++i)
        store->writeLog(2, u"http://localhost"_s, false, 7, u"down"_s, u"page %1"_s.arg(i));
    SqliteConnection other;
    if (GetParam()) {
        other.open(dir.file(u"sentrel.db"_s));
        rowsOf(other, u"select count(*) from log"_s);
    }

    const bool compacted = store->compact();

    // With the store alone, compaction must succeed. With a second connection it may be refused,
    // and then the backup is checked only if one exists.
    if (!GetParam()) {
        EXPECT_TRUE(compacted);
    }
    if (compacted || QFile::exists(dir.file(u"backup.db"_s))) {
        EXPECT_EQ(countIn(u"backup.db"_s, u"log"_s), 302);
        EXPECT_EQ(countIn(u"backup.db"_s, u"sites"_s), 2);
        // Two variables of site 1 and one of site 2 make 3.
        EXPECT_EQ(countIn(u"backup.db"_s, u"postVars"_s), 3);
    }
    EXPECT_EQ(scalar(u"select count(*) from log"_s).toLongLong(), 302);
}

INSTANTIATE_TEST_SUITE_P(Connections, CompactBackupTest, ::testing::Bool(),
    [](const auto &info) { return info.param ? "AnotherConnectionOpen" : "StoreAlone"; });

struct FullDiskCase
{
    const char *name;
    const char *fileSuffix; // the file the disk fills up on
    qint64 budgetBytes; // written to it before it fills
    bool backupWritten; // the disk fills after the new backup is in place
};

void PrintTo(const FullDiskCase &c, std::ostream *os)
{
    *os << c.name;
}

class CompactFullDiskTest : public CompactTest, public ::testing::WithParamInterface<FullDiskCase>
{
protected:
    CompactFullDiskTest()
    {
        // The store's own connection writes through the full disk too.
        reopen();
        // reopen() replaced the store that the base constructor had given a handler, so the new
        // one needs its own.
        store->setMessageHandler([this](const QString &text) { messages << text; });
    }

    FullDiskVfs disk; // constructed before the fixture's store is reopened
};

TEST_P(CompactFullDiskTest, AFailedCompactionRemovesWhatItMadeAndNamesTheSystemsReason)
{
    fill();
    // A page of 100000 characters makes the files far larger than the budget of 16384 bytes, so
    // the disk fills in the middle of a file. This is also the third log row, counted in the
    // backup below.
    store->writeLog(1, u"http://a.example/it's"_s, false, 500, u"big"_s, QString(100000, u'y'));
    leaveFreePages();
    const QStringList before = contents();
    // An older backup, which only a whole new one replaces.
    {
        QFile older(dir.file(u"backup.db"_s));
        ASSERT_TRUE(older.open(QIODevice::WriteOnly));
        // A short text serves as the older backup because it can be recognised byte for byte if it
        // was left alone.
        older.write("older backup");
    }
    const QStringList filesBefore = filesInDirectory();

    disk.arm(QString::fromLatin1(GetParam().fileSuffix), GetParam().budgetBytes);
    const bool compacted = store->compact();
    // The disk works again from here on, so the checks below can write and their results tell
    // about the store, not the full disk.
    disk.disarm();

    EXPECT_FALSE(compacted);
    // Shows that the abort came from a refused write and not from some other cause.
    EXPECT_GT(disk.refusedWrites(), 0);
    // backup.db was there before, so the list of names is the same whether it was replaced or not.
    // The branch below looks inside to tell the two apart.
    EXPECT_EQ(filesInDirectory(), filesBefore);
    if (GetParam().backupWritten) {
        EXPECT_EQ(countIn(u"backup.db"_s, u"log"_s), 3);
    } else {
        QFile older(dir.file(u"backup.db"_s));
        ASSERT_TRUE(older.open(QIODevice::ReadOnly));
        EXPECT_EQ(older.readAll(), "older backup");
    }
    EXPECT_EQ(contents(), before);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(u"Aborting compact:\r\n"_s)) << messages[0].toStdString();
    // The message must carry the system's own text for a full disk, not just a general database
    // error.
    EXPECT_TRUE(messages[0].contains(qt_error_string(ENOSPC))) << messages[0].toStdString();
    EXPECT_EQ(scalar(u"pragma integrity_check"_s), QVariant(u"ok"_s));
    // Nothing of the compaction's hold on the file is left to lock others out.
    const QString database = dir.file(u"sentrel.db"_s);
    EXPECT_EQ(
        probeDatabase(database, u"insert into log (idSite, url) values (9, 'probe')"_s), QString());
    EXPECT_EQ(probeDatabase(database, u"delete from log where url = 'probe'"_s), QString());
    EXPECT_EQ(store->addSite(), 3);
    reopen();
    EXPECT_EQ(store->sites().size(), 3);
}

// The first case stops before the new backup is in place, so the older one must survive. In the
// other two the new backup is already whole. A budget of 0 refuses the first write to the
// write-ahead log, the moment when the compacted copy goes back into the database.
INSTANTIATE_TEST_SUITE_P(Files, CompactFullDiskTest,
    ::testing::Values(FullDiskCase{"WhileWritingTheBackup", "backup.db.new", 16384, false},
        FullDiskCase{"WhileWritingTheCompactedCopy", "temp.db", 16384, true},
        FullDiskCase{"WhilePuttingTheCopyInPlace", "sentrel.db-wal", 0, true}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace sentrel::test
