#pragma once

#include <QByteArray>
#include <QString>

namespace sentrel {

// The Windows-1252 code page: what POST bodies are encoded in and what text
// files and pages fall back to.

// The Windows-1252 code of one Unicode code point, 63 ("?") when it has none.
unsigned char windows1252Code(char32_t codePoint);

// The character a Windows-1252 code stands for; the five codes the code page
// leaves undefined stand for the control character of the same value.
char16_t windows1252CodePoint(unsigned char code);

// Bytes in Windows-1252 as text: every byte gives one character.
QString fromWindows1252(const QByteArray &bytes);

} // namespace sentrel
