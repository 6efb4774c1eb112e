#pragma once

#include <QByteArray>
#include <QString>

namespace sentrel {

// Form-body encoding of POST variables: each character is taken by its
// Windows-1252 code ("?" when that code page cannot hold it); ASCII letters and
// digits stay, every other code becomes "%" and two upper-case hex digits.
QString urlEncode(const QString &text);

// The Windows-1252 code of one Unicode code point, 63 ("?") when it has none.
unsigned char windows1252Code(char32_t codePoint);

// The character a Windows-1252 code stands for; the five codes the code page
// leaves undefined stand for the control character of the same value.
char16_t windows1252CodePoint(unsigned char code);

// Bytes in Windows-1252 as text: every byte gives one character.
QString fromWindows1252(const QByteArray &bytes);

} // namespace sentrel
