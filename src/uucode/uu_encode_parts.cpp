/*
 * Splits one input into numbered text files that together read as a single encoded file.
 * UUEncodeFiles turns the size limit into data bytes per part, then has encodePart write the parts
 * from one open input. Each part goes on reading where the one before stopped, so they must be
 * written in order.
 */
#include "uucode/uu_format.h"
#include "uucode/uucode.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

using namespace Qt::Literals::StringLiterals;

namespace sentrel {

using namespace uu;

bool UUCode::UUEncodeFiles(const QString &inFile, const QString &outPath, qint32 maxFileSize)
{
    QString name;
    if (!checkInputFile(inFile, name))
        return false;

    // Parts hold whole lines, so only the last part's last line is short.
    const qint64 length = QFileInfo(inFile).size();
    // Counts data lines only: a limit of 1000 gives 15 lines of 63 characters, so 675 input bytes
    // per part. The begin and closing lines come on top.
    const qint64 partBytes = qint64(maxFileSize / LineLength) * LineBytes;
    // A limit under 63 has no room for a line and means one file; 1500 bytes at 675 per part make
    // three.
    const qint64 parts = partBytes >= 1 && partBytes < length
        ? length / partBytes + (length % partBytes ? 1 : 0)
        : 1;
    QString base = baseName(name);
    if (parts == 1)
        return UUEncodeFile(inFile, inDirectory(outPath, base + u".UUE"_s));

    // Base and number stay within eight characters: 7 + 1, 6 + 2 or 5 + 3.
    const int digits = parts < 10 ? 1 : parts < 100 ? 2 : 3;
    base = base.left(8 - digits);
    QFile in(inFile);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QStringList written;
    for (qint64 part = 1; part <= parts; ++part) {
        const QString number = u"%1"_s.arg(part, digits, 10, QLatin1Char('0'));
        written << inDirectory(outPath, base + number + u".UUE"_s);
        // The last part takes the rest, 150 of those 1500 bytes.
        const qint64 bytes = part < parts ? partBytes : length - (parts - 1) * partBytes;
        if (!encodePart(in, written.last(), bytes, part == 1, part == parts, name)) {
            // A series without its last part must not pass for a whole one.
            for (const QString &partFile : written)
                removeFile(partFile);
            return false;
        }
    }
    return true;
}

bool UUCode::encodePart(QIODevice &in, const QString &partFile, qint64 byteCount, bool isFirst,
    bool isLast, const QString &name)
{
    removeFile(partFile);
    QSaveFile out(partFile);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    if (isFirst && out.write(beginLine(name)) < 0)
        return false;
    if (!encodeBlocks(in, out, byteCount))
        return false;
    const QByteArray closing = closingLines();
    if (isLast && out.write(closing) != closing.size())
        return false;
    return out.commit();
}

} // namespace sentrel
