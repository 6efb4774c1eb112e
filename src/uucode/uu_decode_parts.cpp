#include "uucode/uu_format.h"
#include "uucode/uucode.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace sentrel {

using namespace uu;

namespace {

// The path up to and including its last separator; empty for a bare name.
QString directoryOf(const QString &path)
{
    const qsizetype separator
        = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QDir::separator()));
    return path.left(separator + 1);
}

bool isAsciiNumber(QStringView text)
{
    return !text.isEmpty()
        && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// The digits of the part number 1 that ends a first part's base name ("abc01"
// gives 2), or 0 when the name is not one of a series.
int firstPartDigits(const QString &base)
{
    for (int digits = 3; digits >= 1; --digits) {
        const QStringView tail = QStringView(base).right(digits);
        if (tail.size() == digits && isAsciiNumber(tail) && tail.toInt() == 1)
            return digits;
    }
    return 0;
}

} // namespace

bool UUCode::UUDecodeFiles(const QString &inFile, const QString &outFile, const QString &outPath)
{
    // The path keeps its case: file names here are case-sensitive.
    QString name;
    if (!checkInputFile(inFile, name))
        return false;
    const QString base = baseName(name);
    const int digits = firstPartDigits(base);

    QString outName = outFile;
    if (outName.isEmpty()) {
        qint32 uuStart = 0;
        if (!GetHeaderInfo(inFile, uuStart, outName))
            return false;
        outName = QFileInfo(outName).fileName(); // a header never writes outside outPath
    }
    const QString output = inDirectory(outPath, outName);
    if (digits == 0)
        return UUDecodeFile(inFile, output);

    removeFile(output);
    QSaveFile out(output);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    const QString partStem = directoryOf(inFile) + base.chopped(digits);
    bool done = false;
    for (int part = 1; !done; ++part) {
        const QString partFile = part == 1
            ? inFile
            : partStem + u"%1"_s.arg(part, digits, 10, QLatin1Char('0')) + u".UUE"_s;
        // A missing part ends the series without its "`" line: the file is not whole.
        if (!decodePart(partFile, out, part == 1, done))
            return false;
    }
    return out.commit();
}

bool UUCode::decodePart(const QString &partFile, QIODevice &out, bool isFirst, bool &done)
{
    QString name;
    if (!checkInputFile(partFile, name))
        return false;
    // Only part 1 has a "begin" line; the others are data from their first byte.
    qint32 uuStart = 1;
    if (isFirst && !GetHeaderInfo(partFile, uuStart, name))
        return false;
    QFile in(partFile);
    if (!in.open(QIODevice::ReadOnly) || !in.seek(uuStart - 1))
        return false;
    return decodeBlocks(in, out, in.size() - uuStart + 1, done);
}

} // namespace sentrel
