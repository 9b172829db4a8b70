/*
 * Creates the folder with mkdtemp and deletes it in the destructor, where an error code keeps a
 * failed removal from throwing.
 */
#include "tests/support/TempDir.h"

#include <stdlib.h>

#include <stdexcept>
#include <system_error>

namespace delve::test_support {

TempDir::TempDir(const std::string& name) {
  std::string pattern =
      (std::filesystem::temp_directory_path() / ("delve-" + name + "-XXXXXX")).string();
  // mkdtemp replaces the X's inside pattern, which then holds the real path.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed: " + pattern);
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

}  // namespace delve::test_support
