#pragma once
// The few file operations the store needs that differ between the systems it runs on.
#include <filesystem>

namespace delve::engine {

// Renames `from` to `to` without ever replacing what is at `to`; on failure false and `error`
// holds the errno value (EEXIST when `to` exists).
bool RenameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to,
                     int& error);

}  // namespace delve::engine
