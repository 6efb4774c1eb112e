/*
 * Builds the text lines around the encoded data and the paths and base names of output files.
 */
#include "uucode/uu_format.h"

#include <QDir>

namespace sentrel::uu {

QByteArray beginLine(const QString &fileName)
{
    return "begin " + fileName.toLower().toUtf8() + "\r\n";
}

QByteArray closingLines()
{
    return QByteArray(1, Grave) + "\r\nend\r\n";
}

QString inDirectory(const QString &directory, const QString &fileName)
{
    if (directory.isEmpty())
        return fileName;
    // On Windows a path may end in either separator.
    if (directory.endsWith(QLatin1Char('/')) || directory.endsWith(QDir::separator()))
        return directory + fileName;
    return directory + QDir::separator() + fileName;
}

QString baseName(const QString &fileName)
{
    const qsizetype dot = fileName.indexOf(QLatin1Char('.'));
    // "archive.tar.gz" gives "archive", and a name that starts with a dot gives an empty base.
    return dot < 0 ? fileName.trimmed() : fileName.left(dot);
}

} // namespace sentrel::uu
