/*
 * Wraps SQLite's default VFS and makes chosen calls fail on demand. Install registers the wrapper
 * once under its own name; Open then pairs each SQLite file handle with one of the real VFS, and
 * the file methods forward to that one unless the current mode says otherwise. Mode, counters and
 * the reported system error are globals that Reset sets, shared by all connections on this VFS.
 * Install has to run before a connection names this VFS, since the forwarding goes through g_real.
 */
#include "tests/engine/storage/FaultyVfs.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstring>

namespace delve::engine::storage_test {
namespace {

FaultyVfs::Mode g_mode = FaultyVfs::Mode::kNone;
int g_nth = 0;
int g_calls = 0;
int g_read_error = FaultyVfs::kEio;
int g_errno = 0;  // of the last failed read
int g_exclusive_unlocks = 0;
// Runs on across Reset, so a caller measures a stretch by taking the difference of two readings.
long g_slept = 0;
sqlite3_vfs* g_real = nullptr;

// base has to come first: SQLite hands back a sqlite3_file pointer and Real casts it to File. real
// points into the same allocation, just behind this struct.
struct File {
  sqlite3_file base;
  sqlite3_file* real;
};

sqlite3_file* Real(sqlite3_file* file) { return reinterpret_cast<File*>(file)->real; }

// Counts the call; true when this one must fail.
bool Fails() {
  // Counting comes before comparing, so calls are numbered from 1 and an nth of 0 matches none.
  // With kOnce and nth 3, calls 1 and 2 pass, the third fails and the fourth passes again.
  ++g_calls;
  return g_mode == FaultyVfs::Mode::kOnce && g_calls == g_nth;
}

int Close(sqlite3_file* f) { return Real(f)->pMethods->xClose(Real(f)); }
int Read(sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset) {
  // Fails() stands first so the call is counted in every mode, not just in kOnce.
  if (Fails() || g_mode == FaultyVfs::Mode::kReadsFail) {
    // What the system's VFS would report as the connection's system error.
    g_errno = g_read_error == SQLITE_IOERR_CORRUPTFS ? EIO : EINTR;
    return g_read_error;
  }
  return Real(f)->pMethods->xRead(Real(f), buffer, amount, offset);
}
int Write(sqlite3_file* f, const void* buffer, int amount, sqlite3_int64 offset) {
  if (Fails() || g_mode == FaultyVfs::Mode::kFullDisk) return SQLITE_FULL;
  return Real(f)->pMethods->xWrite(Real(f), buffer, amount, offset);
}
int Truncate(sqlite3_file* f, sqlite3_int64 size) {
  if (Fails()) return SQLITE_IOERR_TRUNCATE;
  return Real(f)->pMethods->xTruncate(Real(f), size);
}
int Sync(sqlite3_file* f, int flags) {
  if (Fails()) return SQLITE_IOERR_FSYNC;
  return Real(f)->pMethods->xSync(Real(f), flags);
}
int FileSize(sqlite3_file* f, sqlite3_int64* size) {
  if (Fails()) return SQLITE_IOERR_FSTAT;
  return Real(f)->pMethods->xFileSize(Real(f), size);
}
int Lock(sqlite3_file* f, int level) {
  if (Fails() || g_mode == FaultyVfs::Mode::kLockedAlways) return SQLITE_BUSY;
  return Real(f)->pMethods->xLock(Real(f), level);
}
// Neither counted nor failed, so nth cannot land on the release of a file lock.
int Unlock(sqlite3_file* f, int level) { return Real(f)->pMethods->xUnlock(Real(f), level); }
int CheckReservedLock(sqlite3_file* f, int* out) {
  if (Fails()) return SQLITE_IOERR_CHECKRESERVEDLOCK;
  return Real(f)->pMethods->xCheckReservedLock(Real(f), out);
}
int FileControl(sqlite3_file* f, int op, void* arg) {
  return Real(f)->pMethods->xFileControl(Real(f), op, arg);
}
int SectorSize(sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); }
int DeviceCharacteristics(sqlite3_file* f) {
  return Real(f)->pMethods->xDeviceCharacteristics(Real(f));
}
int ShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
  if (Fails()) return SQLITE_IOERR_SHMMAP;
  if (g_mode == FaultyVfs::Mode::kNoSpaceForShm) {
    // What the system's VFS reports when it cannot extend the -shm file.
    g_errno = ENOSPC;
    return SQLITE_IOERR_SHMSIZE;
  }
  return Real(f)->pMethods->xShmMap(Real(f), region, size, extend, out);
}
int ShmLock(sqlite3_file* f, int offset, int n, int flags) {
  // The order of the tests matters: the counter moves just for a release of an exclusive lock
  // while the mode is kUnlockFails. With nth 2 the first such release goes through, the second is
  // refused and later ones go through.
  if (flags == (SQLITE_SHM_UNLOCK | SQLITE_SHM_EXCLUSIVE) &&
      g_mode == FaultyVfs::Mode::kUnlockFails && ++g_exclusive_unlocks == g_nth) {
    // Refused by the system: the lock stays held, as the system's VFS reports it.
    return SQLITE_BUSY;
  }
  // Requests for a lock count as calls here; releases are forwarded uncounted.
  if ((flags & SQLITE_SHM_LOCK) && (Fails() || g_mode == FaultyVfs::Mode::kLockedAlways)) {
    return SQLITE_BUSY;
  }
  return Real(f)->pMethods->xShmLock(Real(f), offset, n, flags);
}
void ShmBarrier(sqlite3_file* f) { Real(f)->pMethods->xShmBarrier(Real(f)); }
int ShmUnmap(sqlite3_file* f, int delete_flag) {
  return Real(f)->pMethods->xShmUnmap(Real(f), delete_flag);
}

// No memory-mapped pages: every read goes through Read.
const sqlite3_io_methods kMethods = {2,
                                     Close,
                                     Read,
                                     Write,
                                     Truncate,
                                     Sync,
                                     FileSize,
                                     Lock,
                                     Unlock,
                                     CheckReservedLock,
                                     FileControl,
                                     SectorSize,
                                     DeviceCharacteristics,
                                     ShmMap,
                                     ShmLock,
                                     ShmBarrier,
                                     ShmUnmap,
                                     nullptr,
                                     nullptr};

int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* out_flags) {
  auto* wrapper = reinterpret_cast<File*>(file);
  // SQLite closes a file after a failed open if pMethods is set, so it stays null until the real
  // open has filled in its own.
  wrapper->base.pMethods = nullptr;
  // The real VFS's handle lives right behind the wrapper, in the room Install asked for through
  // szOsFile.
  wrapper->real = reinterpret_cast<sqlite3_file*>(wrapper + 1);
  if (Fails()) return SQLITE_CANTOPEN;
  // A null name is a temporary file, which does not belong beside the store and is let through.
  if (g_mode == FaultyVfs::Mode::kFolderReadOnly && name != nullptr &&
      (flags & SQLITE_OPEN_MAIN_DB) == 0) {
    g_errno = EACCES;
    return SQLITE_CANTOPEN;
  }
  if (g_mode == FaultyVfs::Mode::kReadOnly && (flags & SQLITE_OPEN_READWRITE)) {
    // What the system VFS does when it may not write the file.
    flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
  }
  const int rc = g_real->xOpen(g_real, name, wrapper->real, flags, out_flags);
  // This goes by the real handle and not by rc: if the real VFS wants a close even after a
  // failure, SQLite must call Close here to pass it on.
  if (wrapper->real->pMethods != nullptr) wrapper->base.pMethods = &kMethods;
  return rc;
}

int Delete(sqlite3_vfs*, const char* name, int sync_dir) {
  if (Fails()) return SQLITE_IOERR_DELETE;
  return g_real->xDelete(g_real, name, sync_dir);
}
int Access(sqlite3_vfs*, const char* name, int flags, int* out) {
  if (Fails()) return SQLITE_IOERR_ACCESS;
  return g_real->xAccess(g_real, name, flags, out);
}
int FullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
  return g_real->xFullPathname(g_real, name, size, out);
}
void* DlOpen(sqlite3_vfs*, const char* name) { return g_real->xDlOpen(g_real, name); }
void DlError(sqlite3_vfs*, int size, char* out) { g_real->xDlError(g_real, size, out); }
void (*DlSym(sqlite3_vfs*, void* handle, const char* symbol))(void) {
  return g_real->xDlSym(g_real, handle, symbol);
}
void DlClose(sqlite3_vfs*, void* handle) { g_real->xDlClose(g_real, handle); }
int Randomness(sqlite3_vfs*, int size, char* out) { return g_real->xRandomness(g_real, size, out); }
int Sleep(sqlite3_vfs*, int microseconds) {
  g_slept += microseconds;
  return g_real->xSleep(g_real, microseconds);
}
int CurrentTime(sqlite3_vfs*, double* out) { return g_real->xCurrentTime(g_real, out); }
int GetLastError(sqlite3_vfs*, int size, char* out) {
  // Once set, the injected error hides the real VFS's own until the next Reset.
  if (g_errno != 0) return g_errno;
  return g_real->xGetLastError(g_real, size, out);
}
int CurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) {
  return g_real->xCurrentTimeInt64(g_real, out);
}

sqlite3_vfs g_vfs;

}  // namespace

void FaultyVfs::Install() {
  if (g_real != nullptr) return;
  g_real = sqlite3_vfs_find(nullptr);
  std::memset(&g_vfs, 0, sizeof g_vfs);
  g_vfs.iVersion = 2;
  g_vfs.szOsFile = static_cast<int>(sizeof(File)) + g_real->szOsFile;
  g_vfs.mxPathname = g_real->mxPathname;
  g_vfs.zName = kName;
  g_vfs.xOpen = Open;
  g_vfs.xDelete = Delete;
  g_vfs.xAccess = Access;
  g_vfs.xFullPathname = FullPathname;
  g_vfs.xDlOpen = DlOpen;
  g_vfs.xDlError = DlError;
  g_vfs.xDlSym = DlSym;
  g_vfs.xDlClose = DlClose;
  g_vfs.xRandomness = Randomness;
  g_vfs.xSleep = Sleep;
  g_vfs.xCurrentTime = CurrentTime;
  g_vfs.xGetLastError = GetLastError;
  g_vfs.xCurrentTimeInt64 = CurrentTimeInt64;
  // The 0 keeps the system's VFS as the default, so connections that do not name this one are
  // unaffected.
  sqlite3_vfs_register(&g_vfs, 0);
}

void FaultyVfs::Reset(Mode mode, int nth, int read_error) {
  // The header spells these codes as plain numbers; this ties them to SQLite's constants at
  // compile time.
  static_assert(kEio == SQLITE_IOERR_CORRUPTFS && kOtherRead == SQLITE_IOERR_READ);
  g_mode = mode;
  g_nth = nth;
  g_read_error = read_error;
  g_errno = 0;
  g_exclusive_unlocks = 0;
  g_calls = 0;
}

int FaultyVfs::Calls() { return g_calls; }

long FaultyVfs::SleptMicroseconds() { return g_slept; }

}  // namespace delve::engine::storage_test
