/*
 * Checks encoding and decoding of whole files in a temporary directory that is new for each test.
 * Inputs are written there, the UUCode object turns one file into another, and the tests compare
 * the bytes read back, the boolean answer and the recorded messages. Encoding is pinned to exact
 * text, while decoding is checked by round trips and on texts damaged after a good encoding.
 */
#include "uucode_fixture.h"

#include <QDir>
#include <QFileInfo>

#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace sentrel::test {
namespace {

struct EncodedFileCase
{
    const char *name;
    QByteArray content;
    QByteArray text;
};

// GoogleTest finds this overload through the namespace of its argument and prints the name in
// failure output instead of raw bytes.
void PrintTo(const EncodedFileCase &c, std::ostream *os)
{
    *os << c.name;
}

QByteArray byteRange(int count)
{
    QByteArray bytes;
    for (int i = 0; i < count; ++i)
        bytes.append(static_cast<char>(i));
    return bytes;
}

class EncodedFileTest : public UUCodeTest, public ::testing::WithParamInterface<EncodedFileCase>
{
};

TEST_P(EncodedFileTest, HasTheBeginLineTheDataAndTheClosingLines)
{
    write(u"Sample.BIN"_s, GetParam().content);

    ASSERT_TRUE(code.UUEncodeFile(dir.file(u"Sample.BIN"_s), dir.file(u"sample.uue"_s)));

    EXPECT_EQ(read(u"sample.uue"_s), GetParam().text);
}

// A data line opens with 32 plus its byte count, so 45 gives "M" and 1 gives "!". For "A" the two
// missing bytes are filled with 97: 0x41 0x61 0x61 splits into 16, 22, 5 and 33, and adding 32
// gives "06%A". The begin line carries the name in lower case.
INSTANTIATE_TEST_SUITE_P(Files, EncodedFileTest,
    ::testing::Values(EncodedFileCase{"forty_five_bytes", byteRange(45),
                          "begin sample.bin\r\n"
                          "M``$\"`P0%!@<(\"0H+#`T.#Q`1$A,4%187&!D:&QP='A\\@(2(C)\"4F)R@I*BLL\r\n"
                          "`\r\nend\r\n"},
        EncodedFileCase{"one_byte", "A", "begin sample.bin\r\n!06%A\r\n`\r\nend\r\n"},
        EncodedFileCase{"empty", QByteArray(), "begin sample.bin\r\n`\r\nend\r\n"}),
    [](const auto &info) { return std::string(info.param.name); });

class RoundTripTest : public UUCodeTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(RoundTripTest, DecodesToTheSameBytes)
{
    const QByteArray content = sampleBytes(GetParam());
    write(u"data.bin"_s, content);
    // At 23 bytes this is longer than the sizes 0 and 1 under test, so overwriting without
    // truncating would leave a visible tail.
    write(u"copy.bin"_s, "an older file, replaced");

    ASSERT_TRUE(code.UUEncodeFile(dir.file(u"data.bin"_s), dir.file(u"data.uue"_s)));
    ASSERT_TRUE(code.UUDecodeFile(dir.file(u"data.uue"_s), dir.file(u"copy.bin"_s)));

    EXPECT_EQ(read(u"copy.bin"_s), content);
    EXPECT_TRUE(messages.isEmpty());
}

// 44 to 46 lie around the 45 bytes of a full line; 1800 is exactly 40 full lines and 1801 leaves
// one byte for another.
INSTANTIATE_TEST_SUITE_P(
    Sizes, RoundTripTest, ::testing::Values(0, 1, 44, 45, 46, 1800, 1801, 100000));

TEST_F(UUCodeTest, HeaderWithAModeGivesModeAndNameTogether)
{
    write(u"picture.uue"_s, "begin 644 picture.gif\r\n#0V%T\r\n`\r\nend\r\n");
    qint32 uuStart = 0;
    QString name;

    ASSERT_TRUE(code.GetHeaderInfo(dir.file(u"picture.uue"_s), uuStart, name));

    EXPECT_EQ(name, u"644 picture.gif"_s);
    // The header takes 21 characters plus CR LF, 23 in all, so the data starts at 24.
    EXPECT_EQ(uuStart, 24); // 1-based, just after the CR LF
}

struct DamageCase
{
    const char *name;
    std::function<QByteArray(const QByteArray &)> damage;
};

void PrintTo(const DamageCase &c, std::ostream *os)
{
    *os << c.name;
}

class DamagedTextTest : public UUCodeTest, public ::testing::WithParamInterface<DamageCase>
{
};

// A text of 4000 bytes spans three decoding blocks; each damage must fail the
// decoding and leave no output that could pass for the file.
TEST_P(DamagedTextTest, AnswersFalseAndLeavesNoOutput)
{
    write(u"data.bin"_s, sampleBytes(4000));
    ASSERT_TRUE(code.UUEncodeFile(dir.file(u"data.bin"_s), dir.file(u"data.uue"_s)));
    // The argument is evaluated first, so the good text is read before write truncates the same
    // file.
    write(u"data.uue"_s, GetParam().damage(read(u"data.uue"_s)));
    write(u"copy.bin"_s, "an older file");

    EXPECT_FALSE(code.UUDecodeFile(dir.file(u"data.uue"_s), dir.file(u"copy.bin"_s)));

    EXPECT_FALSE(QFileInfo::exists(dir.file(u"copy.bin"_s)));
    // Hidden files are listed too, so a leftover temporary file would also fail the test.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
        (QStringList{u"data.bin"_s, u"data.uue"_s}));
    EXPECT_TRUE(messages.isEmpty());
}

constexpr int BeginLineLength = 16; // "begin data.bin" CR LF
constexpr int ClosingLength = 8; // "`" CR LF "end" CR LF

// Chopping ClosingLength + 5 also takes CR LF and three data characters off the last line.
// Chopping ClosingLength alone leaves the data complete, yet the decoding must still fail.
INSTANTIATE_TEST_SUITE_P(Damages, DamagedTextTest,
    ::testing::Values(DamageCase{"empty_file", [](const QByteArray &) { return QByteArray(); }},
        DamageCase{
            "no_begin_line", [](const QByteArray &text) { return text.mid(BeginLineLength); }},
        DamageCase{"line_cut_short_in_the_middle",
            [](const QByteArray &text) {
                // A full line is 63 characters: "M", 60 of data, CR LF. This skips nine lines and
                // takes four characters out of the tenth, whose "M" still promises 45 bytes.
                return QByteArray(text).remove(BeginLineLength + 9 * 63 + 20, 4);
            }},
        DamageCase{"file_cut_inside_the_last_line",
            [](const QByteArray &text) { return text.chopped(ClosingLength + 5); }},
        DamageCase{"file_cut_before_the_closing_lines",
            [](const QByteArray &text) { return text.chopped(ClosingLength); }}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(UUCodeTest, MissingInputFileIsReportedByEveryOperation)
{
    const QString missing = dir.file(u"missing.bin"_s);
    const QList<std::function<bool()>> operations = {
        [&] { return code.UUEncodeFile(missing, dir.file(u"out.uue"_s)); },
        [&] { return code.UUEncodeFiles(missing, dir.path(), 6300); },
        [&] { return code.UUDecodeFile(missing, dir.file(u"out.bin"_s)); },
        [&] { return code.UUDecodeFiles(missing, QString(), dir.path()); },
    };

    for (const auto &operation : operations) {
        // Messages accumulate across calls; clearing them lets the size check below count those of
        // one operation.
        messages.clear();
        EXPECT_FALSE(operation());
        ASSERT_EQ(messages.size(), 1);
        EXPECT_EQ(messages[0].first, u"Input file "_s + missing + u" does not exist!"_s);
        EXPECT_EQ(messages[0].second, u"Input file does not exist..."_s);
    }
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

} // namespace
} // namespace sentrel::test
