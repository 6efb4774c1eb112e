#pragma once

#include "support/temp_program_dir.h"
#include "uucode/uucode.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QPair>

#include <gtest/gtest.h>

#include <random>

namespace sentrel::test {

// Every byte value, in an order no encoder step can hide a mistake behind.
inline QByteArray sampleBytes(qsizetype size)
{
    std::mt19937 random(20240607);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &byte : bytes)
        byte = static_cast<char>(random() & 0xFF);
    return bytes;
}

// A UUCode in a fresh directory, with its messages recorded instead of shown.
class UUCodeTest : public ::testing::Test
{
protected:
    void write(const QString &name, const QByteArray &bytes)
    {
        QFile file(dir.file(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    QByteArray read(const QString &name) const
    {
        QFile file(dir.file(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    }

    TempProgramDir dir;
    QList<QPair<QString, QString>> messages; // text, title
    UUCode code{[this](const QString &text, const QString &title) {
        messages.append({text, title});
    }};
};

} // namespace sentrel::test
