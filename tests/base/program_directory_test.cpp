// Which directory holds the data files, and how the per-user one is seeded
// from the installed resource files.
#include "base/program_directory.h"
#include "store/instance_lock.h"
#include "support/store_fixture.h"
#include "support/wait.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryFile>

using namespace Qt::Literals::StringLiterals;

namespace sentrel::test {
namespace {

// A scratch tree, with HOME pointed into it so that the per-user data
// directory is made there and never in the real user's home.
class ProgramDirectoryTest : public ::testing::Test
{
protected:
    // The initialiser saves HOME before the body replaces it. The variable belongs to the whole
    // process, so tests of this fixture must not run side by side in threads.
    ProgramDirectoryTest() : savedHome(qgetenv("HOME"))
    {
        QDir().mkpath(path(u"home"_s));
        qputenv("HOME", path(u"home"_s).toLocal8Bit());
    }

    // Runs before the member root is destroyed, so HOME no longer points into the scratch tree
    // when that goes.
    ~ProgramDirectoryTest() override { qputenv("HOME", savedHome); }

    QString path(const QString &name) const { return root.file(name); }

    // Makes the parent directories first, so a test can name a deep path directly. A failed ASSERT
    // here leaves only this function; the test that called it is marked as failed but runs on.
    static void write(const QString &file, const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(file).path());
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly)) << file.toStdString();
        ASSERT_EQ(out.write(bytes), bytes.size());
    }

    // The marker keeps a file that cannot be opened apart from an empty one. Two such files would
    // read as equal, so tests that compare contents also compare the lists from filesUnder.
    static QByteArray read(const QString &file)
    {
        QFile in(file);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray("<missing>");
    }

    // Every file under a directory, by its relative name, sorted.
    static QStringList filesUnder(const QString &directory)
    {
        QStringList names;
        // Hidden files are included so that a leftover dot file would show up. Empty directories
        // are not listed.
        QDirIterator files(directory, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (files.hasNext())
            names << QDir(directory).relativeFilePath(files.next());
        // The iterator promises no order, so the lists are sorted here and the expected ones must
        // be written sorted.
        names.sort();
        return names;
    }

    // Resource files as an installation holds them.
    void writeResources(const QString &directory)
    {
        // One file at the top, one a level down and one two levels down, so that seeding has to
        // descend more than once.
        write(directory + u"/email.txt"_s, "Site ~url~ is down\n");
        write(directory + u"/images/start.bmp"_s, "BM start");
        write(directory + u"/coding/sentrel/docs.htm"_s, "<html>manual</html>");
    }

    // Worked out anew at each call, so it follows the HOME set by the constructor.
    static QString perUserData()
    {
        return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    }

    TempProgramDir root;
    QByteArray savedHome;
};

const QStringList resourceNames{
    u"coding/sentrel/docs.htm"_s, u"email.txt"_s, u"images/start.bmp"_s};

TEST_F(ProgramDirectoryTest, SeedingCopiesEveryFileWithItsSubdirectories)
{
    writeResources(path(u"share"_s));

    EXPECT_TRUE(seedMissingFiles(path(u"share"_s), path(u"data"_s)));

    // Comparing the whole list shows that no file is absent and that none was added.
    EXPECT_EQ(filesUnder(path(u"data"_s)), resourceNames);
    for (const QString &name : resourceNames)
        EXPECT_EQ(read(path(u"data/"_s + name)), read(path(u"share/"_s + name)))
            << name.toStdString();
}

TEST_F(ProgramDirectoryTest, SeedingNeverOverwritesAFileThatIsThere)
{
    writeResources(path(u"share"_s));
    // Put in place before the seeding, so that just this one of the three names is already taken.
    write(path(u"data/email.txt"_s), "my own template");

    EXPECT_TRUE(seedMissingFiles(path(u"share"_s), path(u"data"_s)));
    EXPECT_EQ(read(path(u"data/email.txt"_s)), "my own template");
    // A file that is already there does not stop the others from being copied.
    EXPECT_EQ(filesUnder(path(u"data"_s)), resourceNames);

    // A later start with newer resources leaves the copies as they are.
    write(path(u"share/images/start.bmp"_s), "BM newer start");
    // With nothing left to copy, seeding still reports success.
    EXPECT_TRUE(seedMissingFiles(path(u"share"_s), path(u"data"_s)));
    EXPECT_EQ(read(path(u"data/images/start.bmp"_s)), "BM start");
    EXPECT_EQ(read(path(u"data/email.txt"_s)), "my own template");
}

TEST_F(ProgramDirectoryTest, ACopyOfAReadOnlyFileIsTheUsersToChange)
{
    writeResources(path(u"share"_s));
    // QFile::copy hands on the permissions of its source, so a plain copy of this file would be
    // read-only for the user as well.
    ASSERT_TRUE(QFile::setPermissions(
        path(u"share/email.txt"_s), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));

    ASSERT_TRUE(seedMissingFiles(path(u"share"_s), path(u"data"_s)));

    EXPECT_TRUE(QFile::permissions(path(u"data/email.txt"_s)).testFlag(QFile::WriteOwner));
}

TEST_F(ProgramDirectoryTest, AMissingSourceSeedsNothing)
{
    // A source directory that does not exist counts as success with nothing to do. The list below
    // is empty whether or not the data directory was made.
    EXPECT_TRUE(seedMissingFiles(path(u"nowhere"_s), path(u"data"_s)));
    EXPECT_EQ(filesUnder(path(u"data"_s)), QStringList());
}

TEST_F(ProgramDirectoryTest, InstalledResourcesAreInShareBesideBin)
{
    // The last part of the path is replaced by share/sentrel, and a slash at the end makes no
    // difference: /usr/bin/ gives /usr/share/sentrel.
    EXPECT_EQ(installedResourceDirectory(u"/opt/sentrel/bin"_s), u"/opt/sentrel/share/sentrel"_s);
    EXPECT_EQ(installedResourceDirectory(u"/usr/bin/"_s), u"/usr/share/sentrel"_s);
}

TEST_F(ProgramDirectoryTest, AWritableExecutableDirectoryIsTheProgramDirectory)
{
    write(path(u"portable/sentrel"_s), "program");

    EXPECT_EQ(resolveProgramDirectory(path(u"portable"_s)), path(u"portable"_s));

    EXPECT_EQ(filesUnder(path(u"portable"_s)), QStringList{u"sentrel"_s}) << "no probe left";
    // The per-user directory must not be made as a side effect when it is not needed.
    EXPECT_FALSE(QFileInfo::exists(perUserData()));
}

// The directory the program finds by itself is the usual one, however it is
// written; any other was named with --data-dir.
TEST_F(ProgramDirectoryTest, TheUsualDirectoryIsTheOneTheProgramFindsByItself)
{
    write(path(u"portable/sentrel"_s), "program");
    // Has to exist, because a path through "elsewhere/.." can only be followed on disk if
    // elsewhere is there.
    QDir().mkpath(path(u"elsewhere"_s));
    const QString portable = path(u"portable"_s);

    EXPECT_TRUE(isUsualProgramDirectory(portable, portable));
    EXPECT_TRUE(isUsualProgramDirectory(portable + u"/"_s, portable));
    EXPECT_TRUE(isUsualProgramDirectory(path(u"elsewhere/../portable"_s), portable));
    EXPECT_FALSE(isUsualProgramDirectory(path(u"elsewhere"_s), portable));
}

TEST_F(ProgramDirectoryTest, ThePerUserDirectoryIsMadeAndSeeded)
{
    writeResources(path(u"prefix/share/sentrel"_s));
    // XDG_DATA_HOME, if set, wins over HOME. The ASSERT stops the test before anything is written
    // outside the scratch tree.
    ASSERT_TRUE(perUserData().startsWith(path(u"home/"_s))) << perUserData().toStdString();

    EXPECT_EQ(perUserProgramDirectory(path(u"prefix/share/sentrel"_s)), perUserData());
    EXPECT_EQ(filesUnder(perUserData()), resourceNames);
}

TEST_F(ProgramDirectoryTest, AReadOnlyExecutableDirectoryGivesTheSeededPerUserDirectory)
{
    // prefix/bin and prefix/share/sentrel lie to each other as installedResourceDirectory expects,
    // so the resources are found from bin alone.
    writeResources(path(u"prefix/share/sentrel"_s));
    write(path(u"prefix/bin/sentrel"_s), "program");
    const QString bin = path(u"prefix/bin"_s);
    // Reading and entering stay allowed; just the right to write is taken away.
    ASSERT_TRUE(QFile::setPermissions(bin,
        QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
            | QFile::ExeOther));
    // Gives the write right back however the test ends, also on a skip or a failed ASSERT. Without
    // it the entries of the directory could not be removed with the scratch tree.
    struct Restore
    {
        QString directory;
        ~Restore()
        {
            QFile::setPermissions(directory, QFile::permissions(directory) | QFile::WriteOwner);
        }
    } restore{bin};
    // Permission bits do not hold root back, so writing is tried out instead of reading the bits.
    // The temporary file is deleted at the end of the condition and does not reach the list
    // checked below.
    if (QTemporaryFile(bin + u"/probe-XXXXXX"_s).open())
        GTEST_SKIP() << "this user writes into read-only directories (root); "
                        "the install check runs the installed program as an ordinary user";

    EXPECT_EQ(resolveProgramDirectory(bin), perUserData());

    EXPECT_EQ(filesUnder(perUserData()), resourceNames);
    EXPECT_EQ(filesUnder(bin), QStringList{u"sentrel"_s});
}

using Claim = InstanceLock::Claim;

class InstanceLockTest : public ::testing::Test
{
protected:
    QString lockFile() const { return dir.file(InstanceLock::lockFileName()); }

    TempProgramDir dir;
};

TEST_F(InstanceLockTest, OneCopyHoldsADirectoryAndASecondStartReachesIt)
{
    InstanceLock first(dir.path());
    ASSERT_EQ(first.claim(), Claim::Taken);
    EXPECT_TRUE(QFile::exists(lockFile()));
    // Must be connected before the holder is asked, or the signal could be missed.
    QSignalSpy shown(&first, &InstanceLock::showRequested);

    // The same directory, however it is written.
    InstanceLock second(dir.path() + u"/."_s);
    EXPECT_EQ(second.claim(), Claim::HeldByAnother);
    // The message names the directory in its plain form, although second was given it with "/." at
    // the end.
    EXPECT_EQ(second.alreadyRunningMessage(),
        u"Sentrel is already running with the data in %1."_s.arg(
            QDir::toNativeSeparators(dir.path())));
    EXPECT_TRUE(second.askHolderToShow());
    // The size is checked first because wait() only notices a signal that comes after it was
    // called; one that had already arrived would make it run into the time limit.
    EXPECT_TRUE(shown.size() == 1 || shown.wait(waitMs));
    EXPECT_EQ(shown.size(), 1);

    // Another directory is another copy's to take.
    TempProgramDir elsewhere;
    InstanceLock other(elsewhere.path());
    EXPECT_EQ(other.claim(), Claim::Taken);
}

// The running copy answers on its socket: its lock file gone, the directory is
// still its own.
TEST_F(InstanceLockTest, ACopyThatAnswersHoldsTheDirectoryWithoutItsLockFile)
{
    InstanceLock first(dir.path());
    ASSERT_EQ(first.claim(), Claim::Taken);
    // With the file gone, the socket alone can tell the second start that the directory is taken.
    ASSERT_TRUE(QFile::remove(lockFile()));

    InstanceLock second(dir.path());
    EXPECT_TRUE(second.holderAnswers());
    EXPECT_EQ(second.claim(), Claim::HeldByAnother);
    // The refused claim must not leave a lock file of its own behind.
    EXPECT_FALSE(QFile::exists(lockFile()));
    EXPECT_TRUE(first.holderAnswers()) << "the second start left the socket to the first";
}

TEST_F(InstanceLockTest, TheDirectoryIsFreeOnceItsHolderIsGone)
{
    {
        InstanceLock first(dir.path());
        ASSERT_EQ(first.claim(), Claim::Taken);
    }
    EXPECT_FALSE(QFile::exists(lockFile()));
    InstanceLock next(dir.path());
    EXPECT_EQ(next.claim(), Claim::Taken);
    // Both objects live in this one process, so a claim is held by the object and not shared by
    // the process.
    EXPECT_EQ(InstanceLock(dir.path()).claim(), Claim::HeldByAnother);
}

TEST_F(InstanceLockTest, ALockLeftByACopyThatCrashedIsTakenOver)
{
    // A lock file as Qt writes it, naming a process that has ended.
    QProcess ended;
    ended.start(u"true"_s, QStringList());
    ASSERT_TRUE(ended.waitForStarted());
    // Read while the process is known to have started, since QProcess gives 0 once it has
    // finished. Waiting for the end below makes sure that the number names no running process.
    const qint64 endedPid = ended.processId();
    ASSERT_TRUE(ended.waitForFinished());
    QByteArray contents;
    {
        // Lets Qt write the file, so its format need not be known here beyond the process number
        // on the first line. The contents are read while the lock is held, because the end of this
        // block unlocks and removes the file.
        QLockFile written(lockFile());
        ASSERT_TRUE(written.tryLock(0));
        QFile file(lockFile());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        contents = file.readAll();
    }
    // Replaces the first line alone; the text from the first line break on is kept as Qt wrote it.
    contents = QByteArray::number(endedPid) + contents.mid(contents.indexOf('\n'));
    QFile left(lockFile());
    ASSERT_TRUE(left.open(QIODevice::WriteOnly));
    left.write(contents);
    // Closing writes out the buffered bytes, which must be on disk before the claim reads them.
    left.close();

    InstanceLock next(dir.path());
    EXPECT_EQ(next.claim(), Claim::Taken);
}

TEST_F(InstanceLockTest, AnOldLockFileThatNamesNoCopyIsTakenOver)
{
    QFile empty(lockFile());
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    InstanceLock young(dir.path());
    EXPECT_EQ(young.claim(), Claim::HeldByAnother) << "it may be a start that is writing it";

    // The file has to be open for setFileTime to work. Nothing is written to it, so only its age
    // changes.
    ASSERT_TRUE(empty.open(QIODevice::ReadWrite));
    // An age of one minute is enough for an empty lock file to count as abandoned, whereas the
    // fresh one above was respected.
    ASSERT_TRUE(empty.setFileTime(
        QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
    empty.close();
    InstanceLock next(dir.path());
    EXPECT_EQ(next.claim(), Claim::Taken);
}

} // namespace
} // namespace sentrel::test
