// Whole-file helpers: read a text file, write a text file, write bytes.
#include "store/text_files.h"

#include "base/windows1252.h"
#include "store/store_error.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

namespace sentrel::text_files {

namespace {

[[noreturn]] void raiseFileError(const QFileDevice &file, const QString &fname)
{
    const bool missing = file.error() == QFileDevice::OpenError && !QFile::exists(fname);
    throw StoreError(StoreError::Kind::File, static_cast<int>(file.error()),
        missing ? QStringLiteral("File not found: %1").arg(fname)
                : QStringLiteral("%1: %2").arg(fname, file.errorString()));
}

void writeWhole(const QString &fname, const QByteArray &bytes)
{
    // Written beside the target and renamed over it: never a half-written file.
    QSaveFile file(fname);
    if (!file.open(QIODevice::WriteOnly))
        raiseFileError(file, fname);
    if (file.write(bytes) != bytes.size() || !file.commit())
        raiseFileError(file, fname);
}

} // namespace

QString read(const QString &fname)
{
    QFile file(fname);
    if (!file.open(QIODevice::ReadOnly))
        raiseFileError(file, fname);
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        raiseFileError(file, fname);
    // UTF-8 when the bytes are valid UTF-8 (a leading byte order mark is
    // dropped); else Windows-1252, as a Windows editor saves a text by default.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    return utf8.hasError() ? fromWindows1252(bytes) : text;
}

void write(const QString &fname, const QString &sContent)
{
    writeWhole(fname, sContent.toUtf8());
}

void writeBytes(const QString &fname, const QByteArray &sContent)
{
    writeWhole(fname, sContent);
}

} // namespace sentrel::text_files
