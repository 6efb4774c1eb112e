#pragma once

#include "cli/command_output.h"

#include <QDate>
#include <QDateTime>
#include <QString>

namespace sentrel {
class m;
} // namespace sentrel

namespace sentrel::cli {

// --report FROM TO [--format html|csv] [--output FILE]: every site's checks of
// the local days FROM to TO as one HTML page or CSV, on standard output or
// written whole into FILE (which is never left half written). Exit 1 when the
// file cannot be written.
CommandOutput reportCommand(m &store, const QDate &from, const QDate &to, const QString &format,
    const QString &outputFile, const QDateTime &nowUtc);

} // namespace sentrel::cli
