#include <stdio.h>

#include <cerrno>

#include "engine/storage/FileOps.h"

namespace delve::engine {

// The browser's file system has no atomic no-replace rename. Checking first is enough there: the
// page runs one thread, and the tab lock keeps every other copy of the game out of the folder.
bool RenameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to,
                     int& error) {
  std::error_code ec;
  if (std::filesystem::exists(std::filesystem::symlink_status(to, ec))) {
    error = EEXIST;
    return false;
  }
  if (::rename(from.c_str(), to.c_str()) == 0) return true;
  error = errno;
  return false;
}

}  // namespace delve::engine
