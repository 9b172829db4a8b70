#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace delve::engine {

// What the write-ahead log beside a SQLite file will give back when the file is next opened,
// judged frame by frame before SQLite replays it.
//
// SQLite replays frames while their salts and running checksums hold and stops, without a word,
// at the first one that does not: everything committed after a damaged frame is dropped. A log
// that merely ends in frames written after its last commit is what a process killed mid-write
// leaves; that loses nothing. So the log counts as damaged only when a commit it holds would be
// lost:
//  - a commit frame past the point SQLite stops at is still whole and in sequence with the frame
//    before it (so it was written after the frames SQLite keeps, by the same log);
//  - the log's index (the -shm a killed process leaves) records more committed frames than
//    SQLite would keep; without a usable index, the frame SQLite stops at carries a commit
//    marker (a kill between that frame's header and its page looks the same, and is reported
//    too: that write never returned, but a damaged commit cannot be told from it);
//  - the log is older than its database: its latest copy of page 1 carries a lower change
//    counter than the database's own header. Page 1 holds the file's size, so this tells an old
//    log once the store has grown since; a log copied from another store is mostly refused later,
//    by the store's own checksums.
// While any connection has the database open the log is being written and is not judged.
//
// The log is read once, in chunks of a bounded size: memory stays the same whatever its length,
// and time grows with its length as SQLite's own replay does.
class WalFrames {
 public:
  explicit WalFrames(const std::filesystem::path& database);

  // Why commits in the log would be lost; empty when none would (or the log was not judged).
  const std::string& Damage() const { return damage_; }
  // The length of the log that holds what opening gives back: its header and every frame up to
  // the last commit that will be replayed.
  uint64_t KeptBytes() const { return kept_bytes_; }
  // Some connection (this program's or another's) has the database open.
  bool InUse() const { return in_use_; }

 private:
  void Judge(const std::filesystem::path& database, const std::filesystem::path& wal,
             uint64_t size);

  std::string damage_;
  uint64_t kept_bytes_ = 0;
  bool in_use_ = false;
};

}  // namespace delve::engine
