#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace delve::engine {

// A write-ahead log beside a SQLite file holds the latest commits. SQLite silently ignores (and
// later overwrites) a log whose header is damaged, so the store checks the header itself before
// opening: what is wrong with the log at `wal`, or nothing when it is absent, empty or sound.
std::optional<std::string> CheckWalHeader(const std::filesystem::path& wal);

}  // namespace delve::engine
