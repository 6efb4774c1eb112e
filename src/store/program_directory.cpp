#include "store/program_directory.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace sentrel {

namespace {

bool isWritableDirectory(const QString &path)
{
    // A real write: permission bits alone do not tell about read-only mounts.
    QTemporaryFile probe(QDir(path).filePath(QStringLiteral(".sentrel-write-probe-XXXXXX")));
    return probe.open();
}

} // namespace

QString resolveProgramDirectory(const QString &executableDirectory)
{
    if (isWritableDirectory(executableDirectory))
        return QDir(executableDirectory).absolutePath();
    const QString perUser = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(perUser);
    return perUser;
}

} // namespace sentrel
