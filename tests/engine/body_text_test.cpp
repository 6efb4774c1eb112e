/*
 * Checks how bodyText turns the raw bytes of an answer and its content type into text. One table
 * gives the exact text expected: a declared charset is followed, and without a usable one the
 * bytes are read as UTF-8 if valid and as Latin-1 otherwise. The other table holds pairs of
 * different bodies and asks only that their texts differ, so a lossy decoder fails there.
 */
#include "engine/body_text.h"
#include "support/store_fixture.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace sentrel::test {
namespace {

struct DecodeCase
{
    const char *name;
    QByteArray body;
    QByteArray contentType;
    QString text;
};

void PrintTo(const DecodeCase &c, std::ostream *os)
{
    *os << c.name;
}

class BodyTextTest : public ::testing::TestWithParam<DecodeCase>
{
};

TEST_P(BodyTextTest, Decodes)
{
    const DecodeCase c = GetParam();
    EXPECT_EQ(bodyText(c.body, c.contentType), c.text);
}

// In DeclaredUtf8ButInvalid the literal is split because a hex escape takes in all hex digits that
// follow, and a and b are such digits. The bytes ff and fe cannot occur in UTF-8, so the whole
// body falls back to Latin-1 despite its header.
INSTANTIATE_TEST_SUITE_P(Bodies, BodyTextTest,
    ::testing::Values(DecodeCase{"DeclaredUtf8", "caf\xc3\xa9 \xe2\x82\xac",
                          "text/html; charset=utf-8", u"caf\u00e9 \u20ac"_s},
        DecodeCase{"DeclaredLatin1", "caf\xe9", "text/html; charset=ISO-8859-1", u"caf\u00e9"_s},
        DecodeCase{"DeclaredQuotedCharset", "caf\xe9", "text/html; charset=\"iso-8859-1\"",
            u"caf\u00e9"_s},
        DecodeCase{"DeclaredWindows1252", "\x80 \x93q\x94", "text/plain;charset=windows-1252",
            u"\u20ac \u201cq\u201d"_s},
        DecodeCase{"NoCharsetValidUtf8", "caf\xc3\xa9", "text/html", u"caf\u00e9"_s},
        DecodeCase{"NoContentType", "\xe4\xb8\xad", "", u"\u4e2d"_s},
        DecodeCase{"UnknownCharsetValidUtf8", "caf\xc3\xa9", "text/html; charset=x-unheard-of",
            u"caf\u00e9"_s},
        DecodeCase{"InvalidUtf8ReadAsLatin1", "caf\xe9", "text/html", u"caf\u00e9"_s},
        DecodeCase{"DeclaredUtf8ButInvalid",
            "\xff\xfe"
            "ab",
            "text/html; charset=utf-8", u"\u00ff\u00feab"_s},
        DecodeCase{"TruncatedUtf8Sequence", "ab\xc3", "text/plain", u"ab\u00c3"_s},
        DecodeCase{"Empty", "", "text/html; charset=utf-8", QString()}),
    [](const auto &info) { return std::string(info.param.name); });

struct PairCase
{
    const char *name;
    QByteArray first;
    QByteArray second;
    QByteArray contentType;
};

void PrintTo(const PairCase &c, std::ostream *os)
{
    *os << c.name;
}

class DifferentBodiesTest : public ::testing::TestWithParam<PairCase>
{
};

// A page that changed by one byte must never read as the same text, or the check
// would call a changed site up.
TEST_P(DifferentBodiesTest, NeverReadAsTheSameText)
{
    const PairCase c = GetParam();
    // Equal bodies would make the comparison below meaningless, so a mistyped pair stops here.
    ASSERT_NE(c.first, c.second);
    EXPECT_NE(bodyText(c.first, c.contentType), bodyText(c.second, c.contentType));
}

// Utf16OddLength passes the length 3 because a QByteArray made from a plain literal would end at
// the zero byte, leaving both bodies as a. The pair differs only in its odd last byte, which must
// not be dropped.
INSTANTIATE_TEST_SUITE_P(Pairs, DifferentBodiesTest,
    ::testing::Values(PairCase{"TwoInvalidBytes", "page \xff", "page \xfe", "text/html"},
        PairCase{
            "InvalidAgainstReplacementCharacter", "page \xff", "page \xef\xbf\xbd", "text/html"},
        PairCase{"InvalidInDeclaredUtf8", "\xc3(", "\xc4(", "text/html; charset=utf-8"},
        PairCase{"Windows1252UndefinedCodes", "\x81", "\x8d", "text/html; charset=windows-1252"},
        PairCase{"LeadingByteOrderMark", "\xef\xbb\xbfpage", "page", "text/html; charset=utf-8"},
        PairCase{"LeadingByteOrderMarkUndeclared", "\xef\xbb\xbfpage", "page", "text/html"},
        PairCase{"Utf16OddLength", QByteArray("a\0b", 3), QByteArray("a\0c", 3),
            "text/plain; charset=utf-16le"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace sentrel::test
