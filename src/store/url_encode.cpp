/*
 * Percent-encodes text for a form body by its Windows-1252 codes, so a space becomes "%20" and "é"
 * (code E9) becomes "%E9".
 */
#include "store/url_encode.h"

#include "base/windows1252.h"

#include <QList>

namespace sentrel {

namespace {

bool isAsciiAlphanumeric(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

} // namespace

QString urlEncode(const QString &text)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    QString encoded;
    encoded.reserve(text.size() * 3);
    // Walking whole code points rather than UTF-16 units makes a character outside the basic
    // plane, such as an emoji, one "%3F" instead of two.
    for (const char32_t codePoint : text.toUcs4()) {
        const unsigned char code = windows1252Code(codePoint);
        if (isAsciiAlphanumeric(code)) {
            encoded.append(QLatin1Char(static_cast<char>(code)));
        } else {
            encoded.append(QLatin1Char('%'));
            encoded.append(QLatin1Char(hex[code >> 4]));
            encoded.append(QLatin1Char(hex[code & 0x0F]));
        }
    }
    return encoded;
}

} // namespace sentrel
