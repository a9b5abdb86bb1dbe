#include "core/prefs/fault_vfs.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstring>

#include "core/files/storage_faults.h"

namespace KS50 {

namespace {

const char kVfsName[] = "ks50_storage_faults";

// SQLite's write-ahead log: a 32-byte header, then frames of a 24-byte header and a page; a
// frame header whose second word is not zero ends a transaction, which is kept once that
// frame's page is written.
constexpr sqlite3_int64 kWalHeaderSize = 32;
constexpr int kFrameHeaderSize = 24;

// Our file wraps SQLite's own, which lies in the same allocation right after it (SQLite
// allocates it without constructing it: plain members only).
struct TFaultFile {
    sqlite3_file base;
    sqlite3_file* real;
    bool wal;
    // The last write was the header of a frame that ends a transaction.
    bool commitFrame;
    // The file's own name, for the count's lines.
    char name[64];
};

sqlite3_vfs* gReal = nullptr;

sqlite3_file* Real(sqlite3_file* file) {
    return reinterpret_cast<TFaultFile*>(file)->real;
}

int Close(sqlite3_file* file) {
    return Real(file)->pMethods->xClose(Real(file));
}
int Read(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
    return Real(file)->pMethods->xRead(Real(file), buffer, amount, offset);
}
// What the write is, for the count's lines: "prefsdb.dat-wal commit" is the write after which
// a transaction is kept (a process killed before it leaves the one before).
void Describe(TFaultFile& file, const void* buffer, int amount, sqlite3_int64 offset, char* out,
              size_t size) {
    const char* what = "page";
    bool commitFrame = false;
    if (file.wal && offset == 0) {
        what = "header";
    } else if (file.wal && amount == kFrameHeaderSize && offset >= kWalHeaderSize) {
        const auto* bytes = static_cast<const unsigned char*>(buffer);
        commitFrame = (bytes[4] | bytes[5] | bytes[6] | bytes[7]) != 0;
        what = "frame";
    } else if (file.wal && file.commitFrame) {
        what = "commit";
    }
    file.commitFrame = commitFrame;
    std::snprintf(out, size, "%s %s", file.name, what);
}

int Write(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset) {
    char what[96];
    Describe(*reinterpret_cast<TFaultFile*>(file), buffer, amount, offset, what, sizeof what);
    if (BeforeStorageWrite(what) == EStorageWrite::kFull) {
        return SQLITE_FULL;
    }
    return Real(file)->pMethods->xWrite(Real(file), buffer, amount, offset);
}
int Truncate(sqlite3_file* file, sqlite3_int64 size) {
    return Real(file)->pMethods->xTruncate(Real(file), size);
}
int Sync(sqlite3_file* file, int flags) {
    return Real(file)->pMethods->xSync(Real(file), flags);
}
int FileSize(sqlite3_file* file, sqlite3_int64* size) {
    return Real(file)->pMethods->xFileSize(Real(file), size);
}
int Lock(sqlite3_file* file, int level) {
    return Real(file)->pMethods->xLock(Real(file), level);
}
int Unlock(sqlite3_file* file, int level) {
    return Real(file)->pMethods->xUnlock(Real(file), level);
}
int CheckReservedLock(sqlite3_file* file, int* out) {
    return Real(file)->pMethods->xCheckReservedLock(Real(file), out);
}
int FileControl(sqlite3_file* file, int op, void* arg) {
    return Real(file)->pMethods->xFileControl(Real(file), op, arg);
}
int SectorSize(sqlite3_file* file) {
    return Real(file)->pMethods->xSectorSize(Real(file));
}
int DeviceCharacteristics(sqlite3_file* file) {
    return Real(file)->pMethods->xDeviceCharacteristics(Real(file));
}
int ShmMap(sqlite3_file* file, int page, int size, int extend, void volatile** out) {
    return Real(file)->pMethods->xShmMap(Real(file), page, size, extend, out);
}
int ShmLock(sqlite3_file* file, int offset, int n, int flags) {
    return Real(file)->pMethods->xShmLock(Real(file), offset, n, flags);
}
void ShmBarrier(sqlite3_file* file) {
    Real(file)->pMethods->xShmBarrier(Real(file));
}
int ShmUnmap(sqlite3_file* file, int deleteFlag) {
    return Real(file)->pMethods->xShmUnmap(Real(file), deleteFlag);
}
int Fetch(sqlite3_file* file, sqlite3_int64 offset, int amount, void** out) {
    return Real(file)->pMethods->xFetch(Real(file), offset, amount, out);
}
int Unfetch(sqlite3_file* file, sqlite3_int64 offset, void* page) {
    return Real(file)->pMethods->xUnfetch(Real(file), offset, page);
}

// Memory-mapped writes would bypass the count: the layer offers no mapping (version 2).
const sqlite3_io_methods kMethods = {
    2,
    &Close,
    &Read,
    &Write,
    &Truncate,
    &Sync,
    &FileSize,
    &Lock,
    &Unlock,
    &CheckReservedLock,
    &FileControl,
    &SectorSize,
    &DeviceCharacteristics,
    &ShmMap,
    &ShmLock,
    &ShmBarrier,
    &ShmUnmap,
    &Fetch,
    &Unfetch,
};

int Open(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags) {
    auto* wrapped = reinterpret_cast<TFaultFile*>(file);
    wrapped->real = reinterpret_cast<sqlite3_file*>(wrapped + 1);
    wrapped->base.pMethods = nullptr;
    wrapped->wal = (flags & SQLITE_OPEN_WAL) != 0;
    wrapped->commitFrame = false;
    const char* slash = name != nullptr ? std::strrchr(name, '/') : nullptr;
    std::snprintf(wrapped->name, sizeof wrapped->name, "%s",
                  slash != nullptr ? slash + 1 : (name != nullptr ? name : "temporary"));
    const int code = gReal->xOpen(gReal, name, wrapped->real, flags, outFlags);
    if (wrapped->real->pMethods != nullptr) {
        wrapped->base.pMethods = &kMethods;
    }
    (void)vfs;
    return code;
}

sqlite3_vfs& Layer() {
    static sqlite3_vfs layer = [] {
        gReal = sqlite3_vfs_find(nullptr);
        sqlite3_vfs made = *gReal;
        made.iVersion = 1;  // the time and system-call hooks of later versions stay SQLite's
        made.szOsFile = int(sizeof(TFaultFile)) + gReal->szOsFile;
        made.zName = kVfsName;
        made.pNext = nullptr;
        made.pAppData = nullptr;
        made.xOpen = &Open;
        made.xDelete = [](sqlite3_vfs*, const char* name, int syncDir) {
            return gReal->xDelete(gReal, name, syncDir);
        };
        made.xAccess = [](sqlite3_vfs*, const char* name, int flags, int* out) {
            return gReal->xAccess(gReal, name, flags, out);
        };
        made.xFullPathname = [](sqlite3_vfs*, const char* name, int size, char* out) {
            return gReal->xFullPathname(gReal, name, size, out);
        };
        return made;
    }();
    return layer;
}

}  // namespace

const char* FaultVfsName() {
    if (!StorageFaultsArmed()) {
        return nullptr;
    }
    static const bool registered = sqlite3_vfs_register(&Layer(), 0) == SQLITE_OK;
    return registered ? kVfsName : nullptr;
}

}  // namespace KS50
