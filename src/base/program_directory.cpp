#include "base/program_directory.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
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
    return perUserProgramDirectory(installedResourceDirectory(executableDirectory));
}

bool isUsualProgramDirectory(const QString &programDirectory, const QString &executableDirectory)
{
    return QDir(resolveProgramDirectory(executableDirectory)).absolutePath()
        == QDir(programDirectory).absolutePath();
}

QString perUserProgramDirectory(const QString &resourceDirectory)
{
    QString perUser = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(perUser);
    // A file that cannot be copied is missed as it would be in any other
    // program directory: the store reports what it needs and cannot have.
    seedMissingFiles(resourceDirectory, perUser);
    return perUser;
}

QString prepareDataDirectory(const QString &directory, const QString &executableDirectory)
{
    QString path = QDir(directory).absolutePath();
    if (!QDir().mkpath(path))
        return {};
    seedMissingFiles(installedResourceDirectory(executableDirectory), path);
    return path;
}

QString installedResourceDirectory(const QString &executableDirectory)
{
    return QDir::cleanPath(
        QDir(executableDirectory).absoluteFilePath(QStringLiteral("../share/sentrel")));
}

bool seedMissingFiles(const QString &source, const QString &target)
{
    const QDir from(source);
    const QDir to(target);
    bool allCopied = true;
    QDirIterator files(source, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString name = from.relativeFilePath(files.next());
        const QString copy = to.filePath(name);
        if (QFileInfo::exists(copy))
            continue;
        if (!to.mkpath(QFileInfo(name).path()) || !QFile::copy(from.filePath(name), copy)) {
            allCopied = false;
            continue;
        }
        // An installed file may be read-only; the user's copy is the user's to change.
        QFile::setPermissions(
            copy, QFile::permissions(copy) | QFile::ReadOwner | QFile::WriteOwner);
    }
    return allCopied;
}

} // namespace sentrel
