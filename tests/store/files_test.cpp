/*
 * Checks the store's whole-file reads and writes against real files in the fixture's directory.
 * The helpers write and read through QFile directly, so the expected bytes do not depend on the
 * calls under test. Reads run from a table of bytes and the text they must give; failures must
 * arrive as a StoreError of kind File.
 */
#include "store/store.h"
#include "store/store_error.h"
#include "support/store_fixture.h"

#include <QFile>

#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace sentrel::test {
namespace {

class FilesTest : public StoreTest
{
protected:
    // A failed ASSERT leaves this helper only: the calling test is marked as failed but runs on.
    void write(const QString &name, const QByteArray &bytes)
    {
        QFile file(dir.file(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    QByteArray read(const QString &name)
    {
        QFile file(dir.file(name));
        // The marker keeps a file that cannot be opened apart from an empty one.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    }

    // Passes only for a StoreError of kind File; a normal return adds a failure, and an exception
    // of another type is not caught here.
    void expectFileError(const std::function<void()> &call)
    {
        try {
            call();
            ADD_FAILURE() << "no error raised";
        } catch (const StoreError &error) {
            EXPECT_EQ(error.kind(), StoreError::Kind::File);
        }
    }
};

struct ReadCase
{
    const char *name;
    QByteArray bytes;
    QString text;
};

// GoogleTest calls this to print a parameter, so a failure shows the case's name.
void PrintTo(const ReadCase &c, std::ostream *os)
{
    *os << c.name;
}

class GetFileTest : public FilesTest, public ::testing::WithParamInterface<ReadCase>
{
};

TEST_P(GetFileTest, ReadsTheWholeFileVerbatim)
{
    write(u"email.txt"_s, GetParam().bytes);
    EXPECT_EQ(store->getFile(dir.file(u"email.txt"_s)), GetParam().text);
}

// One invalid sequence makes the whole file read as Windows-1252, not just the bad byte: in the
// last case the lone e9 turns the valid pair c3 a9 into two characters.
INSTANTIATE_TEST_SUITE_P(Contents, GetFileTest,
    ::testing::Values(ReadCase{"LineEnding", "abc\r\ndef", u"abc\r\ndef"_s},
        ReadCase{"Empty", "", QString()},
        ReadCase{"SpacesAndNewlines", "  padded line \n\n", u"  padded line \n\n"_s},
        ReadCase{"Template", "To: %1\r\nSubject: it's | down\r\n",
            u"To: %1\r\nSubject: it's | down\r\n"_s},
        ReadCase{"Utf8", "caf\xc3\xa9 \xe2\x82\xac", u"caf\u00e9 \u20ac"_s},
        ReadCase{"Utf8WithByteOrderMark",
            "\xef\xbb\xbf"
            "caf\xc3\xa9",
            u"caf\u00e9"_s},
        // Saved by a Windows editor in its code page: the accents stay.
        ReadCase{"Windows1252", "caf\xe9 \x80 5 na\xefve \x93quoted\x94",
            u"caf\u00e9 \u20ac 5 na\u00efve \u201cquoted\u201d"_s},
        ReadCase{"NotAllValidUtf8", "\xc3\xa9 and \xe9", u"\u00c3\u00a9 and \u00e9"_s}));

TEST_F(FilesTest, GetFileOfAMissingFileRaises)
{
    expectFileError([this] { store->getFile(dir.file(u"missing.txt"_s)); });
}

TEST_F(FilesTest, SaveFileReplacesTheContent)
{
    // The old content is longer on purpose: without truncation, 495 of the 500 bytes would remain
    // after "short".
    write(u"out.txt"_s, QByteArray(500, 'x'));
    store->saveFile(dir.file(u"out.txt"_s), u"short"_s);
    EXPECT_EQ(read(u"out.txt"_s), QByteArray("short"));

    store->saveFile(dir.file(u"new.txt"_s), u"caf\u00e9 \u20ac\r\nline"_s);
    EXPECT_EQ(read(u"new.txt"_s), QByteArray("caf\xc3\xa9 \xe2\x82\xac\r\nline"));
    EXPECT_EQ(store->getFile(dir.file(u"new.txt"_s)), u"caf\u00e9 \u20ac\r\nline"_s);
}

TEST_F(FilesTest, SaveFileBWritesExactlyTheBytes)
{
    // The length is explicit because a zero byte comes first and would end a C string; 13 counts
    // the twelve bytes written out and the literal's own terminator.
    const QByteArray bytes("\x00\x01\r\n\xff\xfe text\x00", 13);
    write(u"out.bin"_s, QByteArray(100, 'y'));
    store->saveFileB(dir.file(u"out.bin"_s), bytes);
    EXPECT_EQ(read(u"out.bin"_s), bytes);

    store->saveFileB(dir.file(u"new.bin"_s), bytes);
    EXPECT_EQ(read(u"new.bin"_s), bytes);
}

TEST_F(FilesTest, WritingIntoAMissingDirectoryRaises)
{
    const QString path = dir.file(u"no-such-dir/out.txt"_s);
    expectFileError([&] { store->saveFile(path, u"text"_s); });
    expectFileError([&] { store->saveFileB(path, QByteArray("bytes")); });
    EXPECT_FALSE(QFile::exists(path));
}

} // namespace
} // namespace sentrel::test
