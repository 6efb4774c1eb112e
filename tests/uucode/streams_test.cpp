/*
 * Runs the encoder and the decoders on blocks in memory, so a plain UUCode without a message
 * callback or directory is enough. Encoded blocks are compared with exact lines. Decoding is
 * judged by its answer, its data and the done flag, which tells whether the grave accent line was
 * reached. The MIME variant must find the same data lines among mail headers and other text.
 */
#include "uucode_fixture.h"

using namespace Qt::Literals::StringLiterals;

namespace sentrel::test {
namespace {

// 44 bytes whose line takes one filler byte: a 45-byte short line, not a full one.
QByteArray fortyFourBytes()
{
    QByteArray bytes;
    // The product passes 255 from i = 37 on, where 259 becomes 3. The block ends in 31, 38, 45.
    for (int i = 0; i < 44; ++i)
        bytes.append(static_cast<char>(i * 7 % 256));
    return bytes;
}

QByteArray byteRange(int count)
{
    QByteArray bytes;
    for (int i = 0; i < count; ++i)
        bytes.append(static_cast<char>(i));
    return bytes;
}

struct EncodeCase
{
    const char *name;
    QByteArray block;
    QByteArray lines;
};

void PrintTo(const EncodeCase &c, std::ostream *os)
{
    *os << c.name;
}

class EncodeStreamTest : public ::testing::TestWithParam<EncodeCase>
{
};

TEST_P(EncodeStreamTest, WritesTheLinesOfTheBlock)
{
    UUCode code;
    QByteArray block = GetParam().block;
    QByteArray lines;

    ASSERT_TRUE(code.EncodeStream(block, lines));

    EXPECT_EQ(lines, GetParam().lines);
    EXPECT_FALSE(lines.contains(' ')) << "a zero value must be the grave accent";
}

// With fewer than three bytes the filler is 97, otherwise the byte three places back: "Hello" gets
// its first "l" again, and "lol" becomes ";&]L". The length character counts real bytes, so 44
// gives "L" although the line has 60 data characters like a full one.
INSTANTIATE_TEST_SUITE_P(Blocks, EncodeStreamTest,
    ::testing::Values(EncodeCase{"empty", QByteArray(), QByteArray()},
        EncodeCase{"zeros_as_grave_accents", QByteArray(3, '\0'), "#````\r\n"},
        EncodeCase{"one_byte_filled_with_97", "A", "!06%A\r\n"},
        EncodeCase{"two_bytes_filled_with_97", "Hi", "\"2&EA\r\n"},
        EncodeCase{"filler_repeats_the_byte_three_before", "Hello", "%2&5L;&]L\r\n"},
        EncodeCase{"full_line", byteRange(45),
            "M``$\"`P0%!@<(\"0H+#`T.#Q`1$A,4%187&!D:&QP='A\\@(2(C)\"4F)R@I*BLL\r\n"},
        EncodeCase{"padded_45_bytes_are_the_short_line", fortyFourBytes(),
            "L``<.%1PC*C$X/T9-5%MB:7!W?H6,DYJAJ*^VO<3+TMG@Y^[U_`,*$1@?)BT?\r\n"}),
    [](const auto &info) { return std::string(info.param.name); });

struct DecodeCase
{
    const char *name;
    QByteArray lines;
    bool answer;
    bool done;
    QByteArray data;
};

void PrintTo(const DecodeCase &c, std::ostream *os)
{
    *os << c.name;
}

class DecodeStreamTest : public ::testing::TestWithParam<DecodeCase>
{
};

TEST_P(DecodeStreamTest, DecodesUpToTheGraveAccentLine)
{
    UUCode code;
    QByteArray data;
    bool done = false;

    EXPECT_EQ(code.DecodeStream(GetParam().lines, data, done), GetParam().answer);

    EXPECT_EQ(done, GetParam().done);
    // The cases promise nothing about the data after a false answer, so it is compared on success
    // alone.
    if (GetParam().answer) {
        EXPECT_EQ(data, GetParam().data);
    }
}

// A true answer with done unset means that more lines may follow in another block. "%" announces 5
// bytes, which take 8 characters, so 4 or 5 are too few. In the overlong line "XY" stands where CR
// LF belongs; skipping two characters unchecked would decode the rest as a second valid line.
INSTANTIATE_TEST_SUITE_P(Blocks, DecodeStreamTest,
    ::testing::Values(
        DecodeCase{"lines_without_the_end", "#0V%T\r\n%2&5L;&]L\r\n", true, false, "CatHello"},
        DecodeCase{"lines_then_the_end", "#0V%T\r\n!06%A\r\n`\r\nend\r\n", true, true, "CatA"},
        DecodeCase{"nothing_before_the_end", "`\r\nend\r\n", false, true, {}},
        DecodeCase{"line_shorter_than_its_length", "%2&5L\r\n`\r\n", false, false, {}},
        DecodeCase{"line_longer_than_its_length", "!06%AXY!06%A\r\n`\r\n", false, false, {}},
        DecodeCase{"line_cut_at_the_block_end", "%2&5L;", false, false, {}},
        DecodeCase{"bare_line_feeds", "#0V%T\n`\n", false, false, {}}),
    [](const auto &info) { return std::string(info.param.name); });

struct MimeCase
{
    const char *name;
    QByteArray body;
};

void PrintTo(const MimeCase &c, std::ostream *os)
{
    *os << c.name;
}

class MimeDecodeStreamTest : public ::testing::TestWithParam<MimeCase>
{
};

TEST_P(MimeDecodeStreamTest, DecodesTheDataLinesOnly)
{
    UUCode code;
    QByteArray data;
    bool done = false;

    ASSERT_TRUE(code.MIMEDecodeStream(GetParam().body, data, done));

    EXPECT_TRUE(done);
    EXPECT_EQ(data, "CatHello");
}

// "Here it is:" cannot be data: "H" would announce 40 bytes, or 56 characters, and ten follow. The
// body without headers has no empty line, so waiting for one would lose its data.
INSTANTIATE_TEST_SUITE_P(Bodies, MimeDecodeStreamTest,
    ::testing::Values(
        // The second header is as long as a full data line, "M" and 60 characters.
        MimeCase{"after_a_header_block",
            "Content-Type: application/octet-stream\r\n"
            "MIME-Version: 1.0 (produced by the monitor's mail relay v2.4)\r\n\r\n"
            "begin 644 cat.txt\r\n#0V%T\r\n%2&5L;&]L\r\n`\r\nend\r\n"},
        MimeCase{"between_other_lines",
            "Subject: x\r\n\r\nHere it is:\r\n#0V%T\r\n\r\n%2&5L;&]L\r\n`\r\nend\r\n"},
        MimeCase{"without_a_header_block", "#0V%T\r\n%2&5L;&]L\r\n`\r\nend\r\n"},
        MimeCase{"empty_lines_after_the_end", "#0V%T\r\n%2&5L;&]L\r\n`\r\nend\r\n\r\n\r\n"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(MimeDecodeStream, HeaderBlockWithoutDataAnswersFalseAtTheEnd)
{
    UUCode code;
    QByteArray data;
    bool done = false;

    // Done is set even though the answer is false: the end was reached, but no data came before
    // it.
    EXPECT_FALSE(code.MIMEDecodeStream("Subject: x\r\n\r\n`\r\nend\r\n", data, done));
    EXPECT_TRUE(done);
}

} // namespace
} // namespace sentrel::test
