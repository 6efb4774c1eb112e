/*
 * Puts a thin layer between SQLite and the system's file access that can refuse writes as a full
 * disk does. The FullDiskVfs constructor copies the system's sqlite3_vfs, swaps in its own open
 * function and registers the copy as the default. Files opened through it carry a ShimFile in
 * front of the system's file object; operations are forwarded to the latter, and only shimWrite
 * first looks at the armed suffix and budget. The settings live in one process-wide State, which
 * the C callbacks reach without an object pointer.
 */
#include "support/full_disk_vfs.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace sentrel::test {

namespace {

// A non-null system also marks that a FullDiskVfs exists.
struct State
{
    sqlite3_vfs vfs{};
    sqlite3_vfs *system = nullptr;
    bool armed = false;
    std::string suffix;
    qint64 budget = 0;
    int refused = 0;
};

State &state()
{
    static State s;
    return s;
}

// A file of this layer: the system's file object follows it in the same allocation.
struct ShimFile
{
    // Must stay first: SQLite knows the object as a sqlite3_file pointer, which the shims cast
    // back to ShimFile.
    sqlite3_file base;
    sqlite3_file *real;
    const char *name; // SQLite keeps it valid until the file is closed
};

bool endsWith(const char *name, const std::string &suffix)
{
    // Files without a name never match, nor does anything while the suffix is empty.
    if (!name || suffix.empty())
        return false;
    const size_t length = std::strlen(name);
    return length >= suffix.size()
        && std::memcmp(name + length - suffix.size(), suffix.data(), suffix.size()) == 0;
}

sqlite3_file *real(sqlite3_file *file)
{
    return reinterpret_cast<ShimFile *>(file)->real;
}

#define FORWARD(name, ...) real(file)->pMethods->name(real(file) __VA_OPT__(, ) __VA_ARGS__)

int shimClose(sqlite3_file *file)
{
    return FORWARD(xClose);
}
int shimRead(sqlite3_file *file, void *buffer, int amount, sqlite3_int64 offset)
{
    return FORWARD(xRead, buffer, amount, offset);
}
int shimWrite(sqlite3_file *file, const void *buffer, int amount, sqlite3_int64 offset)
{
    State &s = state();
    if (s.armed && endsWith(reinterpret_cast<ShimFile *>(file)->name, s.suffix)) {
        // A write is refused whole. With a budget of 5000, a write of 4096 leaves 904, the next
        // 4096 is refused, and the 904 stay for a smaller write.
        if (s.budget < amount) {
            ++s.refused;
            errno = ENOSPC;
            return SQLITE_FULL;
        }
        s.budget -= amount;
    }
    return FORWARD(xWrite, buffer, amount, offset);
}
int shimTruncate(sqlite3_file *file, sqlite3_int64 size)
{
    return FORWARD(xTruncate, size);
}
int shimSync(sqlite3_file *file, int flags)
{
    return FORWARD(xSync, flags);
}
int shimFileSize(sqlite3_file *file, sqlite3_int64 *size)
{
    return FORWARD(xFileSize, size);
}
int shimLock(sqlite3_file *file, int level)
{
    return FORWARD(xLock, level);
}
int shimUnlock(sqlite3_file *file, int level)
{
    return FORWARD(xUnlock, level);
}
int shimCheckReservedLock(sqlite3_file *file, int *out)
{
    return FORWARD(xCheckReservedLock, out);
}
int shimFileControl(sqlite3_file *file, int op, void *arg)
{
    return FORWARD(xFileControl, op, arg);
}
int shimSectorSize(sqlite3_file *file)
{
    return FORWARD(xSectorSize);
}
int shimDeviceCharacteristics(sqlite3_file *file)
{
    return FORWARD(xDeviceCharacteristics);
}
int shimShmMap(sqlite3_file *file, int region, int size, int extend, void volatile **out)
{
    return FORWARD(xShmMap, region, size, extend, out);
}
int shimShmLock(sqlite3_file *file, int offset, int n, int flags)
{
    return FORWARD(xShmLock, offset, n, flags);
}
void shimShmBarrier(sqlite3_file *file)
{
    FORWARD(xShmBarrier);
}
int shimShmUnmap(sqlite3_file *file, int deleteFlag)
{
    return FORWARD(xShmUnmap, deleteFlag);
}
int shimFetch(sqlite3_file *file, sqlite3_int64 offset, int amount, void **out)
{
    return FORWARD(xFetch, offset, amount, out);
}
int shimUnfetch(sqlite3_file *file, sqlite3_int64 offset, void *page)
{
    return FORWARD(xUnfetch, offset, page);
}

#undef FORWARD

// Version 3 tells SQLite that the shared-memory and fetch entries are present.
const sqlite3_io_methods shimMethods = {3, shimClose, shimRead, shimWrite, shimTruncate, shimSync,
    shimFileSize, shimLock, shimUnlock, shimCheckReservedLock, shimFileControl, shimSectorSize,
    shimDeviceCharacteristics, shimShmMap, shimShmLock, shimShmBarrier, shimShmUnmap, shimFetch,
    shimUnfetch};

int shimOpen(sqlite3_vfs *, const char *name, sqlite3_file *file, int flags, int *outFlags)
{
    auto *shim = reinterpret_cast<ShimFile *>(file);
    // The room behind the shim was reserved by adding the system's szOsFile in the constructor.
    shim->real = reinterpret_cast<sqlite3_file *>(shim + 1);
    shim->name = name;
    const int rc = state().system->xOpen(state().system, name, shim->real, flags, outFlags);
    // The system's layer leaves pMethods null when it opened nothing.
    shim->base.pMethods = shim->real->pMethods ? &shimMethods : nullptr;
    return rc;
}

} // namespace

FullDiskVfs::FullDiskVfs()
{
    State &s = state();
    if (s.system)
        throw std::logic_error("one FullDiskVfs at a time");
    s.system = sqlite3_vfs_find(nullptr);
    if (!s.system || s.system->iVersion < 3)
        throw std::runtime_error("no system file layer to wrap");
    // The copy keeps the system's functions for everything but opening, such as deleting files.
    s.vfs = *s.system;
    s.vfs.zName = "sentrel-full-disk";
    s.vfs.szOsFile = static_cast<int>(sizeof(ShimFile)) + s.system->szOsFile;
    s.vfs.xOpen = shimOpen;
    s.vfs.pNext = nullptr;
    if (sqlite3_vfs_register(&s.vfs, 1) != SQLITE_OK)
        throw std::runtime_error("cannot register the full-disk file layer");
}

FullDiskVfs::~FullDiskVfs()
{
    State &s = state();
    // SQLite holds a pointer to s.vfs, so the layer is unregistered before State is cleared.
    // Clearing system lets another FullDiskVfs be made.
    sqlite3_vfs_unregister(&s.vfs);
    sqlite3_vfs_register(s.system, 1);
    s = State{};
}

void FullDiskVfs::arm(const QString &fileSuffix, qint64 budgetBytes)
{
    State &s = state();
    s.suffix = fileSuffix.toStdString();
    s.budget = budgetBytes;
    // Counting restarts here and not in disarm(), so the count can still be read after disarming.
    s.refused = 0;
    s.armed = true;
}

void FullDiskVfs::disarm()
{
    state().armed = false;
}

int FullDiskVfs::refusedWrites() const
{
    return state().refused;
}

} // namespace sentrel::test
