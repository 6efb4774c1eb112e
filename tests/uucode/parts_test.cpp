/*
 * Splits files into text parts of limited size and joins them again from the first part, checking
 * part names, sizes and decoded bytes. Input files lie at the top of the temporary directory, with
 * encoded parts and decoded output in a subdirectory each, so a listing shows just what one
 * operation left. Tests on the large file call splitLargeFile first, which also fills the content
 * that decoding is compared with.
 */
#include "uucode_fixture.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

namespace sentrel::test {
namespace {

constexpr qint32 MaxFileSize = 6300; // 100 lines: 4500 data bytes a part
const QByteArray Closing = "`\r\nend\r\n";

class PartFilesTest : public UUCodeTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir(dir.path()).mkdir(u"parts"_s));
        ASSERT_TRUE(QDir(dir.path()).mkdir(u"decoded"_s));
    }

    QString parts() const { return dir.file(u"parts"_s); }
    QString decoded() const { return dir.file(u"decoded"_s); }
    QByteArray readPart(const QString &name) const { return read(u"parts/"_s + name); }

    QStringList partNames() const
    {
        // Sorting by name gives part order because the numbers are padded to equal width, 01 to
        // 23. Listing hidden files makes leftovers show up as extra names.
        return QDir(parts()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    // 100 000 bytes in parts of 4500: 22 full parts and 1000 bytes in the 23rd.
    void splitLargeFile()
    {
        content = sampleBytes(100000);
        write(u"Archive_Data.bin"_s, content);
        ASSERT_TRUE(code.UUEncodeFiles(dir.file(u"Archive_Data.bin"_s), parts(), MaxFileSize));
    }

    QByteArray content;
};

TEST_F(PartFilesTest, LargeFileSplitsIntoTwentyThreeNumberedParts)
{
    splitLargeFile();

    QStringList expected;
    // Six letters of the source name plus two digits make eight characters before the extension.
    for (int part = 1; part <= 23; ++part)
        expected << u"Archiv%1.UUE"_s.arg(part, 2, 10, QLatin1Char('0'));
    ASSERT_EQ(partNames(), expected);

    const QByteArray begin = "begin archive_data.bin\r\n";
    EXPECT_TRUE(readPart(u"Archiv01.UUE"_s).startsWith(begin));
    // The size limit covers the data lines alone; the begin line comes on top, here 24 + 6300
    // characters.
    EXPECT_EQ(readPart(u"Archiv01.UUE"_s).size(), begin.size() + MaxFileSize);
    for (int part = 2; part <= 22; ++part) {
        const QByteArray text = readPart(expected[part - 1]);
        EXPECT_EQ(text.size(), MaxFileSize) << part;
        // A leading "M" shows that the begin line is not repeated, and the closing lines belong to
        // the last part.
        EXPECT_TRUE(text.startsWith('M') && !text.endsWith(Closing)) << part;
    }
    // 1000 bytes: 22 full lines and a 10-byte line ("*" = 32 + 10) of 4 groups.
    const QByteArray last = readPart(u"Archiv23.UUE"_s);
    // This is 1386 + 19 + 8 = 1413. Ten bytes take two fillers to make four groups of three, hence
    // 16 characters after the length.
    EXPECT_EQ(last.size(), 22 * 63 + (1 + 16 + 2) + Closing.size());
    EXPECT_EQ(last.at(22 * 63), '*');
    EXPECT_TRUE(last.endsWith(Closing));
}

TEST_F(PartFilesTest, LargeFileDecodesBackFromItsFirstPart)
{
    splitLargeFile();

    // With an empty output name the file is named from the begin line, which holds the name in
    // lower case.
    ASSERT_TRUE(code.UUDecodeFiles(parts() + u"/Archiv01.UUE"_s, QString(), decoded()));

    EXPECT_EQ(read(u"decoded/archive_data.bin"_s), content);
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(PartFilesTest, ExactMultipleFillsTheLastPart)
{
    // Exactly two parts of 4500 bytes: the closing lines must follow the second part's data, not
    // open a third part. Two parts need just one digit in the name.
    const QByteArray report = sampleBytes(9000);
    write(u"report.txt"_s, report);

    ASSERT_TRUE(code.UUEncodeFiles(dir.file(u"report.txt"_s), parts(), MaxFileSize));

    ASSERT_EQ(partNames(), (QStringList{u"report1.UUE"_s, u"report2.UUE"_s}));
    EXPECT_EQ(
        readPart(u"report1.UUE"_s).size(), QByteArray("begin report.txt\r\n").size() + MaxFileSize);
    EXPECT_EQ(readPart(u"report2.UUE"_s).size(), MaxFileSize + Closing.size());

    ASSERT_TRUE(code.UUDecodeFiles(parts() + u"/report1.UUE"_s, u"copy.txt"_s, decoded()));
    EXPECT_EQ(read(u"decoded/copy.txt"_s), report);
}

TEST_F(PartFilesTest, FileWithinOnePartIsOneFileWithoutNumber)
{
    // This is the largest size that still fits one part; a single byte more would not.
    const QByteArray notes = sampleBytes(4500);
    write(u"notes.txt"_s, notes);

    ASSERT_TRUE(code.UUEncodeFiles(dir.file(u"notes.txt"_s), parts(), MaxFileSize));

    ASSERT_EQ(partNames(), QStringList{u"notes.UUE"_s});
    ASSERT_TRUE(code.UUDecodeFiles(parts() + u"/notes.UUE"_s, QString(), decoded()));
    EXPECT_EQ(read(u"decoded/notes.txt"_s), notes);
}

TEST_F(PartFilesTest, MissingPartFailsTheWholeSeries)
{
    splitLargeFile();
    // Eleven intact parts come before the gap, so there is decodable data that must not remain as
    // output.
    ASSERT_TRUE(QFile::remove(parts() + u"/Archiv12.UUE"_s));

    EXPECT_FALSE(code.UUDecodeFiles(parts() + u"/Archiv01.UUE"_s, QString(), decoded()));

    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].first, u"Input file "_s + parts() + u"/Archiv12.UUE does not exist!"_s);
    EXPECT_TRUE(QDir(decoded()).isEmpty()) << "no partial output may be left";
}

TEST_F(PartFilesTest, HeaderNameCannotLeadOutOfTheOutputDirectory)
{
    // Joined unchanged to the output directory, this name would land one level up, at the path
    // checked last. The decoding must succeed with just the last component of the name.
    write(u"parts/evil.uue"_s, "begin ../escaped.txt\r\n#0V%T\r\n`\r\nend\r\n");

    ASSERT_TRUE(code.UUDecodeFiles(parts() + u"/evil.uue"_s, QString(), decoded()));

    EXPECT_EQ(read(u"decoded/escaped.txt"_s), "Cat");
    EXPECT_FALSE(QFileInfo::exists(dir.file(u"escaped.txt"_s)));
}

} // namespace
} // namespace sentrel::test
