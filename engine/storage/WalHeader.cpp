/*
 * Reads the 32 header bytes of a SQLite write-ahead log and returns the first reason found to
 * refuse it, testing file type, size, magic, version, page size and finally the checksum.
 */
#include "engine/storage/WalHeader.h"

#include <array>
#include <cstdint>
#include <fstream>
#include <system_error>

namespace delve::engine {

using namespace wal;

std::optional<std::string> CheckWalHeader(const std::filesystem::path& wal) {
  std::error_code ec;
  // symlink_status does not follow links, so a symbolic link is reported as not a file.
  const auto status = std::filesystem::symlink_status(wal, ec);
  if (ec || !std::filesystem::exists(status)) return std::nullopt;
  if (!std::filesystem::is_regular_file(status)) return "its log is not a file";
  const auto size = std::filesystem::file_size(wal, ec);
  if (ec || size == 0) return std::nullopt;
  if (size < kHeaderSize) return "its log is cut short (" + std::to_string(size) + " bytes)";
  std::array<unsigned char, kHeaderSize> header{};
  std::ifstream in(wal, std::ios::binary);
  if (!in.read(reinterpret_cast<char*>(header.data()), header.size())) {
    // Unreadable now is not damaged: opening will report the real cause.
    return std::nullopt;
  }
  const uint32_t magic = BigEndian(&header[0]);
  if (magic != kMagicLittleEndian && magic != kMagicBigEndian)
    return "its log has a damaged header";
  if (BigEndian(&header[4]) != kFormatVersion) return "its log has an unknown format version";
  const uint32_t page_size = BigEndian(&header[8]);
  // A power of two shares no bit with itself minus one: 4096 & 4095 is 0, but 4100 & 4099 is 4096.
  const bool power_of_two = page_size != 0 && (page_size & (page_size - 1)) == 0;
  // 65536 is stored as 1.
  if (page_size != 1 && (!power_of_two || page_size < 512 || page_size > 32768)) {
    return "its log names an impossible page size";
  }
  // The sums cover the first 24 bytes as three pairs of words and wrap at 32 bits. The magic picks
  // the byte order of the summed words, while the stored sums are big-endian either way.
  uint32_t s0 = 0, s1 = 0;
  for (size_t i = 0; i < 24; i += 8) {
    const unsigned char* word = &header[i];
    const bool big = magic == kMagicBigEndian;
    s0 += (big ? BigEndian(word) : LittleEndian(word)) + s1;
    s1 += (big ? BigEndian(word + 4) : LittleEndian(word + 4)) + s0;
  }
  if (s0 != BigEndian(&header[24]) || s1 != BigEndian(&header[28])) {
    return "its log has a damaged header (checksum mismatch)";
  }
  return std::nullopt;
}

}  // namespace delve::engine
