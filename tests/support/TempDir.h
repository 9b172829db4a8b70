#pragma once
#include <filesystem>
#include <string>

namespace delve::test_support {

// A fresh folder of its own under the system temp folder ("delve-<name>-XXXXXX", so runs in
// parallel never share one), removed with everything in it on destruction.
class TempDir {
 public:
  explicit TempDir(const std::string& name = "test");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace delve::test_support
