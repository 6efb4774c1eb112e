#pragma once

#include <QString>

namespace sentrel {

// The directory that holds every data file: the executable's directory when it
// is writable (a portable layout), else the per-user data directory.
QString resolveProgramDirectory(const QString &executableDirectory);

} // namespace sentrel
