#include "uucode/uu_format.h"
#include "uucode/uucode.h"

namespace sentrel {

using namespace uu;

namespace {

// Where the data of a MIME body starts: after the first empty line, unless
// there is none or the "`" line comes before it.
qsizetype firstDataLine(const QByteArray &inData)
{
    const qsizetype emptyLine = inData.indexOf("\r\n\r");
    if (emptyLine < 0)
        return 0;
    const qsizetype graveLine = inData.startsWith(Grave) ? 0 : inData.indexOf("\n`");
    if (graveLine >= 0 && graveLine < emptyLine)
        return 0;
    const qsizetype afterCr = emptyLine + 3;
    return afterCr < inData.size() && inData.at(afterCr) == '\n' ? afterCr + 1 : afterCr;
}

// A decoded size no block can exceed: three bytes for every four characters.
qsizetype decodedBound(const QByteArray &inData)
{
    return inData.size() / 4 * 3;
}

} // namespace

bool UUCode::DecodeStream(const QByteArray &inData, QByteArray &outData, bool &done)
{
    done = false;
    outData.resize(decodedBound(inData));
    qsizetype iPos = 0;
    qsizetype oPos = 0;
    while (iPos < inData.size()) {
        const char lengthCharacter = inData.at(iPos);
        if (lengthCharacter == Grave) {
            done = true;
            break;
        }
        ++iPos;
        const int byteCount = lineByteCount(lengthCharacter);
        if (byteCount < 0 || !DecodeRec(inData, outData, iPos, oPos, byteCount)) {
            outData.clear();
            return false;
        }
    }
    outData.resize(oPos);
    return !(done && oPos == 0);
}

bool UUCode::DecodeRec(
    const QByteArray &inData, QByteArray &outData, qsizetype &iPos, qsizetype &oPos, int oRecLen)
{
    if (oRecLen < 0 || iPos < 0 || oPos < 0)
        return false;
    const qsizetype lineEnd = iPos + groupCharacters(oRecLen);
    if (lineEnd + 2 > inData.size() || inData.at(lineEnd) != '\r' || inData.at(lineEnd + 1) != '\n')
        return false;
    const qsizetype needed = oPos + (oRecLen + 2) / 3 * 3;
    if (outData.size() < needed)
        outData.resize(needed);

    const auto valueAt = [&](qsizetype i) { return decodeCharacter(inData.at(i)); };
    for (qsizetype in = iPos, out = oPos; in < lineEnd; in += 4) {
        const int p = valueAt(in), q = valueAt(in + 1), r = valueAt(in + 2), s = valueAt(in + 3);
        outData[out++] = static_cast<char>((p << 2) | (q >> 4));
        outData[out++] = static_cast<char>(((q & 15) << 4) | (r >> 2));
        outData[out++] = static_cast<char>(((r & 3) << 6) | s);
    }
    iPos = lineEnd + 2;
    // The line's filler bytes lie past oPos: the next line overwrites them, the
    // caller's final cut drops them.
    oPos += oRecLen;
    return true;
}

bool UUCode::MIMEDecodeStream(const QByteArray &inData, QByteArray &outData, bool &done)
{
    done = false;
    outData.resize(decodedBound(inData));
    qsizetype iPos = firstDataLine(inData);
    qsizetype oPos = 0;
    while (iPos < inData.size()) {
        const char lengthCharacter = inData.at(iPos);
        if (lengthCharacter == Grave) {
            done = true;
            break;
        }
        const int byteCount = lineByteCount(lengthCharacter);
        qsizetype groupsStart = iPos + 1;
        if (byteCount >= 0 && DecodeRec(inData, outData, groupsStart, oPos, byteCount)) {
            iPos = groupsStart;
            continue;
        }
        // Not a data line (a header, a blank, another tool's text): skip it.
        const qsizetype lineFeed = inData.indexOf('\n', iPos);
        if (lineFeed < 0)
            break;
        iPos = lineFeed + 1;
    }
    outData.resize(oPos);
    return !(done && oPos == 0);
}

} // namespace sentrel
