/*
 * Leaves the check of the target and the rename to one kernel call, so a file appearing in between
 * is not replaced.
 */
#include <fcntl.h>
#include <stdio.h>

#include <cerrno>

#include "engine/storage/FileOps.h"

namespace delve::engine {

bool RenameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to,
                     int& error) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  error = errno;
  return false;
}

}  // namespace delve::engine
