/*
 * Decodes a single encoded file: the header gives the position where the data starts, and
 * decodeBlocks then works through the rest in blocks. The output goes through QSaveFile, so a
 * failure before commit leaves no partly written file under the output name.
 */
#include "uucode/uu_format.h"
#include "uucode/uucode.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>

namespace sentrel {

using namespace uu;

bool UUCode::GetHeaderInfo(const QString &inFile, qint32 &uuStart, QString &outFile)
{
    QFile in(inFile);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = in.read(512);
    const QByteArray begin = "begin ";
    const qsizetype beginAt = head.indexOf(begin);
    if (beginAt < 0)
        return false;
    const qsizetype nameAt = beginAt + begin.size();
    const qsizetype lineEnd = head.indexOf("\r\n", nameAt);
    if (lineEnd < 0)
        return false; // the name runs past the 512 bytes
    outFile = QString::fromUtf8(head.mid(nameAt, lineEnd - nameAt));
    // The position counts from 1, hence the extra 1, and callers seek to uuStart - 1. For "begin
    // a.txt\r\n" lineEnd is 11, uuStart is 14 and the data starts at offset 13.
    uuStart = static_cast<qint32>(lineEnd + 2 + 1);
    return true;
}

bool UUCode::UUDecodeFile(const QString &inFile, const QString &outFile)
{
    QString name;
    qint32 uuStart = 0;
    if (!checkInputFile(inFile, name) || !removeFile(outFile)
        || !GetHeaderInfo(inFile, uuStart, name))
        return false;

    QFile in(inFile);
    QSaveFile out(outFile);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly) || !in.seek(uuStart - 1))
        return false;
    bool done = false;
    // A text that stops before its "`" line is not the whole file.
    return decodeBlocks(in, out, in.size() - uuStart + 1, done) && done && out.commit();
}

// True with done still false means that the bytes ran out before the end mark. UUDecodeFile treats
// that as failure, while UUDecodeFiles goes on to the next part.
bool UUCode::decodeBlocks(QIODevice &in, QIODevice &out, qint64 byteCount, bool &done)
{
    done = false;
    QByteArray block;
    QByteArray decoded;
    while (byteCount > 0 && !done) {
        const qint64 blockSize = std::min<qint64>(byteCount, DecodeBlockSize);
        block = in.read(blockSize);
        if (block.size() != blockSize)
            return false;
        if (!DecodeStream(block, decoded, done))
            return done; // with done, the block began at the "`" line
        if (out.write(decoded) != decoded.size())
            return false;
        byteCount -= blockSize;
    }
    return true;
}

} // namespace sentrel
