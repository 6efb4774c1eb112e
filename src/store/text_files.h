#pragma once

#include <QByteArray>
#include <QString>

namespace sentrel {

// Whole-file helpers; fname is a full path. Each call opens the file, does its
// one transfer and closes it; a failure raises StoreError (File).
namespace text_files {

// The file's text: UTF-8 when the file is valid UTF-8, else Windows-1252.
QString read(const QString &fname);
// Writes the text as UTF-8, or the bytes as they are, beside the file and
// then over it: never a half-written file.
void write(const QString &fname, const QString &sContent);
void writeBytes(const QString &fname, const QByteArray &sContent);

} // namespace text_files
} // namespace sentrel
