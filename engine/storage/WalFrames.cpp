#include "engine/storage/WalFrames.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <vector>

#include "engine/storage/WalHeader.h"

namespace delve::engine {
namespace {

using namespace wal;

constexpr size_t kFrameHeaderSize = 24;
// Frames are read this many bytes at a time (at least one frame).
constexpr size_t kChunkBytes = size_t{1} << 20;
// The log's index: two copies of a 48-byte header, in the writer's own byte order.
constexpr size_t kIndexHeaderSize = 48;
constexpr uint32_t kIndexVersion = 3007000;
// Every connection holds a shared lock on this byte of the index while it is open.
constexpr off_t kIndexInUseByte = 128;
// The database header's change counter; page 1 begins with that header.
constexpr size_t kChangeCounterAt = 24;

uint32_t Native(const unsigned char* at) {
  uint32_t word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

// The log's running checksum: two 32-bit sums over pairs of words.
struct Sum {
  uint32_t s0 = 0;
  uint32_t s1 = 0;
  bool operator==(const Sum&) const = default;
};

template <uint32_t (*Word)(const unsigned char*)>
Sum Add(Sum sum, const unsigned char* data, size_t size) {
  for (size_t i = 0; i + 8 <= size; i += 8) {
    sum.s0 += Word(data + i) + sum.s1;
    sum.s1 += Word(data + i + 4) + sum.s0;
  }
  return sum;
}

// One frame: the first 8 bytes of its header and its page, continuing from the frame before.
Sum FrameSum(Sum before, const unsigned char* frame, size_t page_size, bool big) {
  if (big) {
    before = Add<BigEndian>(before, frame, 8);
    return Add<BigEndian>(before, frame + kFrameHeaderSize, page_size);
  }
  before = Add<LittleEndian>(before, frame, 8);
  return Add<LittleEndian>(before, frame + kFrameHeaderSize, page_size);
}

Sum StoredSum(const unsigned char* at) { return {BigEndian(at), BigEndian(at + 4)}; }

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether this program has one of `files` open. It must be asked before opening the index here:
// closing any descriptor of a file drops every lock this program holds on it, SQLite's too.
bool OpenHere(const std::vector<struct stat>& files) {
  DIR* dir = opendir("/proc/self/fd");
  if (dir == nullptr) return false;
  bool found = false;
  while (const dirent* entry = readdir(dir)) {
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
    const int fd = std::atoi(entry->d_name);
    struct stat info {};
    if (fd == dirfd(dir) || fstat(fd, &info) != 0) continue;
    for (const struct stat& file : files) found = found || SameFile(info, file);
  }
  closedir(dir);
  return found;
}

struct Index {
  bool in_use = false;
  // The index header, when both copies agree and its checksum holds.
  std::optional<std::array<unsigned char, kIndexHeaderSize>> header;
};

Index ReadIndex(const std::filesystem::path& shm) {
  Index index;
  const int fd = open(shm.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return index;
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = kIndexInUseByte;
  lock.l_len = 1;
  if (fcntl(fd, F_GETLK, &lock) == 0 && lock.l_type != F_UNLCK) index.in_use = true;
  std::array<unsigned char, 2 * kIndexHeaderSize> both{};
  if (!index.in_use && pread(fd, both.data(), both.size(), 0) == ssize_t(both.size()) &&
      std::memcmp(both.data(), both.data() + kIndexHeaderSize, kIndexHeaderSize) == 0 &&
      Native(&both[0]) == kIndexVersion && both[12] == 1) {
    const Sum sum = Add<Native>(Sum{}, both.data(), 40);
    if (sum == Sum{Native(&both[40]), Native(&both[44])}) {
      index.header.emplace();
      std::memcpy(index.header->data(), both.data(), kIndexHeaderSize);
    }
  }
  close(fd);
  return index;
}

std::optional<uint32_t> DatabaseChangeCounter(const std::filesystem::path& database) {
  std::array<char, 100> header{};
  std::ifstream in(database, std::ios::binary);
  if (!in.read(header.data(), header.size())) return std::nullopt;
  if (std::memcmp(header.data(), "SQLite format 3", 16) != 0) return std::nullopt;
  return BigEndian(reinterpret_cast<const unsigned char*>(&header[kChangeCounterAt]));
}

std::string CommitLost(uint32_t frame) {
  return "its log is damaged at frame " + std::to_string(frame) + ", which holds a commit";
}

}  // namespace

WalFrames::WalFrames(const std::filesystem::path& database) {
  const std::filesystem::path wal = database.string() + "-wal";
  struct stat wal_info {};
  struct stat database_info {};
  // A missing store or a log that is not one is for the header check to report.
  if (lstat(wal.c_str(), &wal_info) != 0 || !S_ISREG(wal_info.st_mode) ||
      size_t(wal_info.st_size) < kHeaderSize || stat(database.c_str(), &database_info) != 0 ||
      CheckWalHeader(wal)) {
    return;
  }
  Judge(database, wal, static_cast<uint64_t>(wal_info.st_size));
}

void WalFrames::Judge(const std::filesystem::path& database, const std::filesystem::path& wal,
                      uint64_t size) {
  const std::filesystem::path shm = database.string() + "-shm";
  std::vector<struct stat> files(2);
  stat(database.c_str(), &files[0]);
  if (stat(shm.c_str(), &files[1]) != 0) files.pop_back();
  if (OpenHere(files)) {
    in_use_ = true;
    return;
  }
  // The index before the log: a writer adds frames to the log before it records them there, so
  // an index read first never claims frames the log read after it lacks.
  const Index index = ReadIndex(shm);
  if (index.in_use) {
    in_use_ = true;
    return;
  }

  std::ifstream in(wal, std::ios::binary);
  std::array<unsigned char, kHeaderSize> header{};
  if (!in.read(reinterpret_cast<char*>(header.data()), header.size())) return;
  const bool big = BigEndian(&header[0]) == kMagicBigEndian;
  const uint32_t stored_page_size = BigEndian(&header[8]);
  const size_t page_size = stored_page_size == 1 ? 65536 : stored_page_size;
  const size_t frame_size = kFrameHeaderSize + page_size;
  const unsigned char* salts = &header[16];

  // Up to the first frame that fails, as SQLite replays it.
  Sum chain = StoredSum(&header[24]);
  uint32_t frames = 0;
  uint32_t kept_frames = 0;
  std::optional<uint32_t> page_one_counter, kept_page_one_counter;
  // From the first frame that fails on: whether later frames still follow on from one another.
  uint32_t failed_at = 0;
  bool failed_commit = false, failed_ours = false;
  Sum before_stored, before_computed;
  bool before_ours = false;

  std::vector<unsigned char> chunk(std::max(kChunkBytes / frame_size, size_t{1}) * frame_size);
  while (damage_.empty()) {
    in.read(reinterpret_cast<char*>(chunk.data()), static_cast<std::streamsize>(chunk.size()));
    const size_t whole = static_cast<size_t>(in.gcount()) / frame_size;
    for (size_t i = 0; i < whole && damage_.empty(); ++i) {
      const unsigned char* frame = &chunk[i * frame_size];
      ++frames;
      const uint32_t page = BigEndian(frame);
      const bool commit = BigEndian(frame + 4) != 0;
      const bool ours = std::memcmp(frame + 8, salts, 8) == 0;
      const Sum stored = StoredSum(frame + 16);
      if (failed_at == 0) {
        const Sum computed = FrameSum(chain, frame, page_size, big);
        if (ours && page != 0 && computed == stored) {
          chain = stored;
          if (page == 1) page_one_counter = BigEndian(frame + kFrameHeaderSize + kChangeCounterAt);
          if (commit) {
            kept_frames = frames;
            kept_page_one_counter = page_one_counter;
          }
          continue;
        }
        failed_at = frames;
        failed_commit = commit && page != 0;
        failed_ours = ours;
        if (failed_commit && computed == stored) {
          // Only its salts are wrong: the frame itself is the commit that would be lost.
          damage_ = CommitLost(frames);
        }
        before_stored = stored;
        before_computed = computed;
        before_ours = ours;
        continue;
      }
      // A damaged checksum field breaks the sequence from its own value but not from the
      // value its frame should have had: both are tried.
      const Sum after_stored = FrameSum(before_stored, frame, page_size, big);
      const Sum after_computed = FrameSum(before_computed, frame, page_size, big);
      const bool follows = after_stored == stored || after_computed == stored;
      if (follows && commit && page != 0 && (ours || before_ours)) {
        damage_ = "its log is damaged at frame " + std::to_string(failed_at) +
                  "; the commit in frame " + std::to_string(frames) + " after it would be lost";
      }
      before_stored = stored;
      before_computed = follows ? stored : after_stored;
      before_ours = ours;
    }
    if (whole * frame_size < chunk.size()) break;
  }
  if (damage_.empty() && frames < (size - kHeaderSize) / frame_size) {
    // The read failed before the end: a passing problem, not a judgement of the log (opening
    // reports the cause).
    return;
  }
  kept_bytes_ = kHeaderSize + uint64_t{kept_frames} * frame_size;
  if (!damage_.empty()) return;

  if (index.header && std::memcmp(index.header->data() + 32, salts, 8) == 0) {
    // The index is written after each commit's frames: it knows whether the frame that fails
    // was committed.
    const uint32_t recorded = Native(index.header->data() + 16);
    if (recorded > kept_frames) {
      damage_ = "its log's index records " + std::to_string(recorded) +
                " committed frames, but only " + std::to_string(kept_frames) + " can be replayed";
      return;
    }
  } else if (failed_commit && failed_ours) {
    // Without it, a commit frame whose page does not match its checksum is either damaged or
    // was cut by a kill between its header and its page (the write never returned). Only the
    // first loses saved progress, and the two cannot be told apart: it is reported.
    damage_ = CommitLost(failed_at);
    return;
  }
  if (kept_page_one_counter) {
    const std::optional<uint32_t> counter = DatabaseChangeCounter(database);
    if (counter && *kept_page_one_counter < *counter) {
      damage_ = "its log is older than the store (change counter " +
                std::to_string(*kept_page_one_counter) + ", the store's " +
                std::to_string(*counter) + ")";
      // Every frame in it is older than the store: none may be replayed over it.
      kept_bytes_ = kHeaderSize;
    }
  }
}

}  // namespace delve::engine
