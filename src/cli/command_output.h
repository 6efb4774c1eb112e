#pragma once

#include <QByteArray>
#include <QString>

namespace sentrel::cli {

// What a command without a window has to say once it has run: its exit code,
// the bytes for standard output and the text for the error output.
struct CommandOutput
{
    int exitCode = 0;
    QByteArray out;
    QString err;
};

} // namespace sentrel::cli
