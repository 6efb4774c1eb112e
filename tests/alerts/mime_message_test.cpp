/*
 * Pins down the bytes that mail text turns into before it is sent: header text as encoded words,
 * the body in one of three transfer encodings, and the whole message. MimeBody::encode comes first
 * and its result goes into mimeMessage, which adds the headers, doubles leading dots and writes
 * the final dot. The tests work on plain values, without a server or event loop.
 */
#include "alert_test_support.h"
#include "alerts/mime_message.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace sentrel::test {
namespace {

// The text RFC 2047 encoded words stand for (UTF-8, base64).
QString decodedWords(const QByteArray &value)
{
    QByteArray bytes;
    // Simplifying turns the folds between header lines into single blanks, so the split yields one
    // word at a time.
    for (const QByteArray &word : value.simplified().split(' ')) {
        EXPECT_TRUE(word.startsWith("=?UTF-8?B?") && word.endsWith("?=")) << word.constData();
        // Cuts off the 10 characters of "=?UTF-8?B?" in front and the 2 of "?=" behind, 12
        // together.
        bytes += QByteArray::fromBase64(word.mid(10, word.size() - 12));
    }
    return QString::fromUtf8(bytes);
}

TEST(MimeHeaderTest, NonAsciiTextBecomesEncodedWordsOfWholeCharacters)
{
    EXPECT_EQ(encodedHeaderText(u"A WEB SITE ERROR HAS OCCURED"_s),
        QByteArray("A WEB SITE ERROR HAS OCCURED"));
    // The 40 euro signs take 3 bytes each, so 120 bytes or 160 in base64, which forces a split
    // into several words.
    for (const QString &text :
        {u"Caf\u00e9 down"_s, QString(40, u'\u20ac'), u"\u4e2d\u6587 ok"_s}) {
        const QByteArray encoded = encodedHeaderText(text);
        EXPECT_EQ(decodedWords(encoded), text) << encoded.constData();
        for (const QByteArray &line : encoded.split('\n'))
            EXPECT_LE(line.size(), 76) << encoded.constData();
        // Each word decodes to valid UTF-8 of its own.
        for (const QByteArray &word : encoded.simplified().split(' '))
            EXPECT_FALSE(decodedWords(word).contains(QChar::ReplacementCharacter))
                << word.constData();
    }
    // A line break left in the text would end the header early, so it becomes one blank.
    EXPECT_EQ(encodedHeaderText(u"two\r\nlines"_s), QByteArray("two lines"));
}

struct BodyCase
{
    const char *name;
    QString text;
    // Whether 8-bit text may be sent as it is; without it, non-ASCII text must be
    // quoted-printable.
    bool eightBitMime;
    QByteArray encoding;
    QByteArray lines;
};

void PrintTo(const BodyCase &c, std::ostream *os)
{
    *os << c.name;
}

class MimeBodyTest : public ::testing::TestWithParam<BodyCase>
{
};

TEST_P(MimeBodyTest, ChoosesTheEncodingAndWritesCrLfLines)
{
    const MimeBody body = MimeBody::encode(GetParam().text, GetParam().eightBitMime);
    EXPECT_EQ(body.transferEncoding, GetParam().encoding);
    EXPECT_EQ(body.lines, GetParam().lines);
}

// A closing line end is added even where the text has one. The long line is encoded although 8-bit
// is allowed: 13 pieces of 75 and one of 25 make 1000.
INSTANTIATE_TEST_SUITE_P(Bodies, MimeBodyTest,
    ::testing::Values(
        BodyCase{"AsciiIs7bit", u"down\nat 9:30"_s, false, "7bit", "down\r\nat 9:30\r\n"},
        BodyCase{"NonAsciiWith8BitMime", u"Caf\u00e9\r\n"_s, true, "8bit", "Caf\xc3\xa9\r\n\r\n"},
        BodyCase{"NonAsciiWithout8BitMime", u"Caf\u00e9 = ok \n"_s, false, "quoted-printable",
            "Caf=C3=A9 =3D ok=20\r\n\r\n"},
        BodyCase{"LongLineIsQuotedPrintable", QString(1000, u'a'), true, "quoted-printable",
            QByteArray(QByteArray(75, 'a') + "=\r\n").repeated(13) + QByteArray(25, 'a') + "\r\n"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(MimeMessageTest, HeadersThenTheDotStuffedBodyAndTheFinalDot)
{
    const MimeMail mail{u"alerts@example.com"_s, u"ops@example.org"_s, u"Caf\u00e9 down"_s,
        QString(), QDateTime(QDate(2026, 6, 10), QTime(9, 30, 15), QTimeZone::utc()), u"tester"_s};
    // The first line is a lone dot, which SMTP would take as the end of the mail, so it must
    // arrive as "..". The text is ASCII, hence 7bit below.
    const QByteArray message = mimeMessage(mail, MimeBody::encode(u".\n.x\nend"_s, true));

    EXPECT_TRUE(message.startsWith("Date: 10 Jun 2026 09:30:15 +0000\r\n"
                                   "From: <alerts@example.com>\r\n"
                                   "To: <ops@example.org>\r\n"
                                   "Subject: =?UTF-8?B?"))
        << message.constData();
    EXPECT_TRUE(message.contains("\r\nMessage-ID: <")) << message.constData();
    EXPECT_TRUE(message.contains("@example.com>\r\nMIME-Version: 1.0\r\n"
                                 "Content-Type: text/plain; charset=UTF-8\r\n"
                                 "Content-Transfer-Encoding: 7bit\r\n"))
        << message.constData();
    EXPECT_TRUE(message.endsWith("\r\n\r\n..\r\n..x\r\nend\r\n.\r\n")) << message.constData();
    // Same mail, same date: the Message-ID has to differ by itself.
    EXPECT_NE(mimeMessage(mail, {}), mimeMessage(mail, {})) << "two mails share a Message-ID";
}

} // namespace
} // namespace sentrel::test
