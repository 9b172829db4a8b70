#pragma once
// Holds the data folder for one running copy of the game, so two copies never write one save.
// An advisory lock on "delve.lock" in the folder; the system drops it when the process ends, even
// by a kill, so a crash never leaves the folder locked.
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

namespace delve::engine {

// Another copy of the game holds the folder (a passing state, unlike a folder that cannot be
// locked at all).
class DataFolderBusy : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class DataFolderLock {
 public:
  // Throws DataFolderBusy with a message for the player when another copy holds the folder, and
  // std::runtime_error when the folder cannot be locked.
  explicit DataFolderLock(const std::filesystem::path& dataDir);
  ~DataFolderLock();
  DataFolderLock(const DataFolderLock&) = delete;
  DataFolderLock& operator=(const DataFolderLock&) = delete;

  // Who else holds `dataDir` ("process 1234", or "" when the holder did not say), or nothing when
  // no other process does. A lock this process holds does not count: a reader that finds the
  // folder held knows a running game owns the files in it, and must leave them alone.
  static std::optional<std::string> HolderElsewhere(const std::filesystem::path& dataDir);

 private:
  [[maybe_unused]] int fd_ = -1;  // the lock file (the browser build holds a tab lock instead)
};

}  // namespace delve::engine
