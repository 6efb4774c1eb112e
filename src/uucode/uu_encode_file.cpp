/*
 * Writes one complete encoded text file in the order begin line, data lines, closing lines,
 * passing the input through encodeBlocks in pieces of at most 1800 bytes.
 */
#include "uucode/uu_format.h"
#include "uucode/uucode.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>

namespace sentrel {

using namespace uu;

bool UUCode::UUEncodeFile(const QString &inFile, const QString &outFile)
{
    QString name;
    if (!checkInputFile(inFile, name))
        return false;
    removeFile(outFile);

    QFile in(inFile);
    QSaveFile out(outFile);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
        return false;
    const QByteArray closing = closingLines();
    // A failure at any step skips commit, and QSaveFile then discards what was written.
    return out.write(beginLine(name)) >= 0 && encodeBlocks(in, out, in.size())
        && out.write(closing) == closing.size() && out.commit();
}

bool UUCode::encodeBlocks(QIODevice &in, QIODevice &out, qint64 byteCount)
{
    QByteArray block;
    QByteArray lines;
    while (byteCount > 0) {
        // Full blocks end on a line boundary, so a short line can come only last: 4000 bytes go as
        // 1800, 1800 and 400.
        const qint64 blockSize = std::min<qint64>(byteCount, EncodeBlockSize);
        block = in.read(blockSize);
        if (block.size() != blockSize || !EncodeStream(block, lines)
            || out.write(lines) != lines.size())
            return false;
        byteCount -= blockSize;
    }
    return true;
}

} // namespace sentrel
