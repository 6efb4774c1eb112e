#include "base/windows1252.h"

namespace sentrel {

namespace {

// Windows-1252 codes 0x80..0x9F and the characters they stand for; the five
// codes the code page leaves undefined keep their own value, as Windows does.
// Eight codes a row: 0x80, 0x88, 0x90, 0x98.
// clang-format off
constexpr char16_t cp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};
// clang-format on

} // namespace

unsigned char windows1252Code(char32_t codePoint)
{
    if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF))
        return static_cast<unsigned char>(codePoint);
    for (int i = 0; i < 32; ++i) {
        if (cp1252High[i] == codePoint)
            return static_cast<unsigned char>(0x80 + i);
    }
    return '?';
}

char16_t windows1252CodePoint(unsigned char code)
{
    if (code >= 0x80 && code < 0xA0)
        return cp1252High[code - 0x80];
    return code;
}

QString fromWindows1252(const QByteArray &bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (const char byte : bytes)
        text.append(QChar(windows1252CodePoint(static_cast<unsigned char>(byte))));
    return text;
}

} // namespace sentrel
