/*
 * Turns a block of bytes into encoded lines in memory. EncodeStream pads the block to a multiple
 * of three, plans the lines and writes each length character; EncodeRec adds the groups and the CR
 * LF. Both advance the same two positions, so each line continues where the one before ended.
 */
#include "uucode/uu_format.h"
#include "uucode/uucode.h"

namespace sentrel {

using namespace uu;

bool UUCode::EncodeStream(QByteArray &inData, QByteArray &outData)
{
    const qsizetype dataBytes = inData.size();
    // Four bytes ABCD need two fillers and become ABCDBC, repeating the byte three places back.
    const int pad = dataBytes % 3 == 0 ? 0 : 3 - static_cast<int>(dataBytes % 3);
    // The filler is never decoded, but it decides the short line's last characters.
    for (int i = 0; i < pad; ++i)
        inData.append(dataBytes >= 3 ? inData.at(inData.size() - 3) : ShortBlockFiller);

    const qsizetype paddedBytes = inData.size();
    qsizetype fullLines = paddedBytes / LineBytes;
    if (pad > 0 && paddedBytes % LineBytes == 0)
        --fullLines; // the line holding the filler is the short one, even at 45 bytes
    const qsizetype shortLineBytes = paddedBytes - fullLines * LineBytes;
    const qsizetype lines = fullLines + (shortLineBytes > 0 ? 1 : 0);
    // Each line adds three characters to its groups, the length character and CR LF: 100 bytes,
    // padded to 102, need 136 + 9 = 145.
    outData.resize(paddedBytes / 3 * 4 + 3 * lines);

    qsizetype iPos = 0;
    qsizetype oPos = 0;
    for (qsizetype line = 0; line < fullLines; ++line) {
        outData[oPos++] = static_cast<char>(32 + LineBytes);
        if (!EncodeRec(inData, outData, iPos, oPos, LineBytes))
            return false;
    }
    if (shortLineBytes > 0) {
        // The length leaves the filler out: 44 bytes fill a 45-byte line but are marked 44, the
        // character L.
        outData[oPos++] = static_cast<char>(32 + shortLineBytes - pad);
        if (!EncodeRec(inData, outData, iPos, oPos, static_cast<int>(shortLineBytes)))
            return false;
    }
    return true;
}

bool UUCode::EncodeRec(
    const QByteArray &inData, QByteArray &outData, qsizetype &iPos, qsizetype &oPos, int iRecLen)
{
    if (iRecLen < 0 || iRecLen % 3 != 0 || iPos < 0 || iPos + iRecLen > inData.size() || oPos < 0)
        return false;
    const qsizetype needed = oPos + iRecLen / 3 * 4 + 2;
    if (outData.size() < needed)
        outData.resize(needed);

    // Where char is signed, bytes from 128 up would otherwise shift in sign bits.
    const auto byteAt = [&](qsizetype i) { return static_cast<unsigned char>(inData.at(i)); };
    for (qsizetype end = iPos + iRecLen; iPos < end; iPos += 3) {
        const unsigned char b0 = byteAt(iPos), b1 = byteAt(iPos + 1), b2 = byteAt(iPos + 2);
        // The three bytes of "Cat" come out as 0V%T.
        outData[oPos++] = encodeCharacter(b0 >> 2);
        outData[oPos++] = encodeCharacter(((b0 & 3) << 4) | (b1 >> 4));
        outData[oPos++] = encodeCharacter(((b1 & 15) << 2) | (b2 >> 6));
        outData[oPos++] = encodeCharacter(b2 & 63);
    }
    outData[oPos++] = '\r';
    outData[oPos++] = '\n';
    return true;
}

} // namespace sentrel
