#pragma once

#include <QByteArray>
#include <QString>

// The fixed layout UUCode writes and its decoders expect.
namespace sentrel::uu {

constexpr int LineBytes = 45; // data bytes on a full line
constexpr int LineLength = 1 + LineBytes / 3 * 4 + 2; // 63: length character, groups, CR LF
constexpr int EncodeBlockSize = 40 * LineBytes; // 1800
constexpr int DecodeBlockSize = 40 * LineLength; // 2520

constexpr char Grave = '`';
// Filler when a block has fewer than three data bytes to repeat.
constexpr char ShortBlockFiller = 97;

// A 6-bit value as a character: zero is the grave accent, never a blank.
constexpr char encodeCharacter(int value)
{
    return value == 0 ? Grave : static_cast<char>(32 + value);
}

// Any character back to its 6 bits; the grave accent (96) comes out as 0.
constexpr int decodeCharacter(char c)
{
    return (static_cast<unsigned char>(c) - 32) & 63;
}

// The byte count a line's length character gives, -1 when it gives none a
// line can carry.
constexpr int lineByteCount(char c)
{
    const int count = static_cast<unsigned char>(c) - 32;
    return count >= 0 && count <= LineBytes ? count : -1;
}

// The characters of the groups that carry a line's byteCount bytes.
constexpr int groupCharacters(int byteCount)
{
    return (byteCount + 2) / 3 * 4;
}

QByteArray beginLine(const QString &fileName);
QByteArray closingLines();

// The file name in directory, adding the platform separator when missing; an
// empty directory is the current one.
QString inDirectory(const QString &directory, const QString &fileName);
// A file name up to its first ".", or the whole trimmed name without one.
QString baseName(const QString &fileName);

} // namespace sentrel::uu
