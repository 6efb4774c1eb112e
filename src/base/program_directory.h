#pragma once

#include <QString>

namespace sentrel {

// The directory that holds every data file: the executable's directory when it
// is writable (a portable layout), else the per-user data directory, which is
// made when missing and seeded from the installed resource files.
QString resolveProgramDirectory(const QString &executableDirectory);

// Whether programDirectory is the one the program in executableDirectory
// finds by itself, not one named with --data-dir.
bool isUsualProgramDirectory(const QString &programDirectory, const QString &executableDirectory);

// The per-user data directory (QStandardPaths::AppDataLocation), made when
// missing and seeded from the resource files in resourceDirectory.
QString perUserProgramDirectory(const QString &resourceDirectory);

// A program directory the user named (--data-dir): made when missing and
// seeded as the per-user one is, from the resource files of the program in
// executableDirectory. Answers its absolute path, empty when it cannot be made.
QString prepareDataDirectory(const QString &directory, const QString &executableDirectory);

// Where an installed program finds its resource files: share/sentrel beside
// the program's bin directory (the build lays its program out the same way).
QString installedResourceDirectory(const QString &executableDirectory);

// Copies every file under source, subdirectories included, to the same place
// under target unless a file is there already: a file the user changed is never
// overwritten. The copies are readable and writable by the user. Answers false
// when a file could not be copied; a missing source copies nothing.
bool seedMissingFiles(const QString &source, const QString &target);

} // namespace sentrel
