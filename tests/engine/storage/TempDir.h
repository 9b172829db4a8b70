#pragma once

#include <filesystem>
#include <string>

namespace delve::engine::storage_test {

// A fresh folder under the system temp folder, removed with everything in it on destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

std::string ReadBytes(const std::filesystem::path& file);
void WriteBytes(const std::filesystem::path& file, const std::string& bytes);
// Runs SQL on a file through a plain SQLite connection, as another program would.
void ExecSql(const std::filesystem::path& file, const std::string& sql);

}  // namespace delve::engine::storage_test
