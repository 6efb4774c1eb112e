#pragma once

#include <QString>

namespace sentrel::test {

// A full disk for SQLite, in this process only: while armed, every write to a
// file whose name ends in fileSuffix fails as the system's would when the disk
// is full (SQLITE_FULL, errno ENOSPC) once budgetBytes have gone to that file.
// Installed as SQLite's default file layer over the system's one; every other
// file is written as usual.
class FullDiskVfs
{
public:
    FullDiskVfs();
    ~FullDiskVfs();
    FullDiskVfs(const FullDiskVfs &) = delete;
    FullDiskVfs &operator=(const FullDiskVfs &) = delete;

    void arm(const QString &fileSuffix, qint64 budgetBytes = 0);
    void disarm();
    // How many writes were refused since the last arm().
    int refusedWrites() const;
};

} // namespace sentrel::test
