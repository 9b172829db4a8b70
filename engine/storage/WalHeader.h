#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace delve::engine {

// The log's file format, shared by the header check and the frame check.
namespace wal {
inline constexpr uint32_t kMagicLittleEndian = 0x377f0682;
inline constexpr uint32_t kMagicBigEndian = 0x377f0683;
inline constexpr uint32_t kFormatVersion = 3007000;
inline constexpr size_t kHeaderSize = 32;

inline uint32_t BigEndian(const unsigned char* at) {
  return (uint32_t{at[0]} << 24) | (uint32_t{at[1]} << 16) | (uint32_t{at[2]} << 8) | at[3];
}
inline uint32_t LittleEndian(const unsigned char* at) {
  return (uint32_t{at[3]} << 24) | (uint32_t{at[2]} << 16) | (uint32_t{at[1]} << 8) | at[0];
}
}  // namespace wal

// A write-ahead log beside a SQLite file holds the latest commits. SQLite silently ignores (and
// later overwrites) a log whose header is damaged, so the store checks the header itself before
// opening: what is wrong with the log at `wal`, or nothing when it is absent, empty or sound.
std::optional<std::string> CheckWalHeader(const std::filesystem::path& wal);

}  // namespace delve::engine
