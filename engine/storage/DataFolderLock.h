#pragma once
// Holds the data folder for one running copy of the game, so two copies never write one save.
// An advisory lock on "delve.lock" in the folder; the system drops it when the process ends, even
// by a kill, so a crash never leaves the folder locked.
#include <filesystem>

namespace delve::engine {

class DataFolderLock {
 public:
  // Throws std::runtime_error with a message for the player when another copy holds the folder.
  explicit DataFolderLock(const std::filesystem::path& dataDir);
  ~DataFolderLock();
  DataFolderLock(const DataFolderLock&) = delete;
  DataFolderLock& operator=(const DataFolderLock&) = delete;

 private:
  [[maybe_unused]] int fd_ = -1;  // the lock file (the browser build holds a tab lock instead)
};

}  // namespace delve::engine
