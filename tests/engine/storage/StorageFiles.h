#pragma once

#include <filesystem>
#include <string>

#include "tests/support/TempDir.h"

namespace delve::engine::storage_test {

using test_support::TempDir;

std::string ReadBytes(const std::filesystem::path& file);
void WriteBytes(const std::filesystem::path& file, const std::string& bytes);
// Runs SQL on a file through a plain SQLite connection, as another program would.
void ExecSql(const std::filesystem::path& file, const std::string& sql);

}  // namespace delve::engine::storage_test
