#pragma once

namespace delve::engine::storage_test {

// A SQLite VFS over the system's that fails chosen file calls the way a full disk, a failing
// read, a refused open, a read-only file or another program's lock would.
class FaultyVfs {
 public:
  static constexpr const char* kName = "delve-faulty";
  enum class Mode {
    kNone,
    kOnce,           // the call numbered `nth` (counting every file call from Reset) fails
    kFullDisk,       // every write fails with SQLITE_FULL
    kReadOnly,       // files open read-only, as a file without write permission does
    kLockedAlways,   // every lock is refused as busy
    kReadsFail,      // every read fails
    kUnlockFails,    // the `nth` release of an exclusive lock on the -shm is refused
    kNoSpaceForShm,  // the shared index beside the file cannot grow: the disk is full
    kFolderReadOnly  // no file can be made beside the store (its log, its shared index)
  };

  // What a failed read returns. The system's VFS turns EIO (and a device gone) into
  // SQLITE_IOERR_CORRUPTFS, any other failed read into SQLITE_IOERR_READ.
  static constexpr int kEio = 8458;       // SQLITE_IOERR_CORRUPTFS
  static constexpr int kOtherRead = 266;  // SQLITE_IOERR_READ

  static void Install();  // registers the VFS (idempotent)
  static void Reset(Mode mode = Mode::kNone, int nth = 0, int read_error = kEio);
  // File calls seen since Reset.
  static int Calls();
  // The sleeps asked of the VFS since the program started.
  static long SleptMicroseconds();
};

}  // namespace delve::engine::storage_test
