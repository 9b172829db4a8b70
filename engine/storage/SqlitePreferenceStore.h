#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>

#include "engine/storage/PreferenceStore.h"

struct sqlite3;
struct sqlite3_stmt;
struct sqlite3_vfs;

namespace delve::engine {

// The store cannot be used for a passing reason (an I/O error, a full disk, a permission, a lock
// held by another program). The file was left exactly as it was found; the message says why.
class PreferenceStoreUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The saved progress: one SQLite file, prefs.sqlite, in the data folder, with its write-ahead log
// (prefs.sqlite-wal) as part of it. Every write is its own committed transaction in WAL mode with
// synchronous=NORMAL: a commit reaches the operating system before the write returns true, so it
// survives the process being killed, without waiting for the disk on the caller's thread. Reads
// come from a copy in memory that is changed only after the write has committed. Every record
// carries a checksum and the store keeps one over all records, so a value changed behind SQLite's
// back is found at opening.
//
// Opening tells a bad file from a passing problem. A file proven bad (not a database, a failed
// integrity check, an unexpected schema, a checksum that does not match, a value no write could
// have made, a log that cannot be applied) is renamed with its log to prefs.sqlite.corrupt-N
// (never replacing an earlier one), reported, and replaced by an empty store. A passing problem is
// retried briefly, then thrown as PreferenceStoreUnavailable without touching the file. So is a
// store saved by a newer version of the game, and any file while another process (a running game)
// holds the data folder: what looks wrong from beside a running game is never moved. A log that
// is damaged past its header (a commit in it would be lost when replayed) is copied aside with
// the store as prefs.sqlite.corrupt-N; the store opens with what the log still gives back, and
// the player is told that recent progress could not be restored.
class SqlitePreferenceStore : public PreferenceStore {
 public:
  static constexpr const char* kFileName = "prefs.sqlite";

  struct Options {
    // Applied to every value read and written; empty: any 32-bit integer.
    ValueCheck check;
    int open_attempts = 4;
    std::chrono::milliseconds retry_delay{250};
    // How long one statement waits for another program's lock while the store is opened.
    std::chrono::milliseconds busy_timeout{500};
    // How long a write waits for one: writes come from the frame, which must not stall.
    std::chrono::milliseconds write_wait{4};
    // The SQLite VFS to open the file through; empty: SQLite's default.
    std::string vfs;
  };

  // Problems are reported through Log ("preferences") as well as LastError().
  explicit SqlitePreferenceStore(const std::filesystem::path& data_dir);
  SqlitePreferenceStore(const std::filesystem::path& data_dir, Options options);
  ~SqlitePreferenceStore() override;
  SqlitePreferenceStore(const SqlitePreferenceStore&) = delete;
  SqlitePreferenceStore& operator=(const SqlitePreferenceStore&) = delete;

  int GetInt(std::string_view key, int default_value = 0) const override;
  bool HasKey(std::string_view key) const override;
  bool SetInt(std::string_view key, int value) override;
  bool DeleteAll() override;
  Entries List() const override;
  bool Commit(const Entries& sets) override;
  const std::string& LastError() const override;
  bool LastWriteFailed() const override { return last_write_failed_; }
  const std::string& OpeningNotice() const override { return opening_notice_; }

  const std::filesystem::path& FilePath() const { return path_; }
  // Where an unusable file (or a store with a damaged log) found at opening was kept; empty if
  // the files were fine.
  const std::optional<std::filesystem::path>& MovedAsidePath() const { return moved_aside_; }

  // The checksum stored with a record.
  static uint32_t RecordChecksum(std::string_view key, int value);

 private:
  struct Problem {
    // A passing problem (retry, then give up without touching the file) rather than a bad file.
    bool passing;
    std::string text;
    // Written by a later build: neither passing nor damage; refused and left for that build.
    bool newer = false;
  };

  // Opens and checks path_; on success db_ is open and values_ loaded, otherwise returns the
  // problem and leaves nothing open.
  std::optional<Problem> TryOpen();
  // What a store that passed its checks holds.
  enum class Found { kEmpty, kUnchecked, kChecked };

  std::optional<Problem> CheckAndLoad();
  // Reads and judges the whole file inside the read transaction CheckAndLoad holds.
  std::optional<Problem> Inspect(Found& found);
  std::optional<Problem> LoadRecords(bool checked);
  std::optional<Problem> CreateSchema();
  std::optional<Problem> Upgrade();
  std::optional<Problem> Prepare();
  // A failed SQLite call, judged by its error code.
  Problem SqliteProblem(const std::string& what) const;
  // A passing problem's reason in the player's words; empty when only SQLite's own says it.
  std::string PassingCause(int code, int system_error) const;
  void MoveAside(const std::string& problem);
  // A log that would lose commits when replayed: copies the store with it aside and cuts the log
  // to what replays; the store then opens with the progress saved before the damage.
  void KeepDamagedLog();
  void Close();
  // Runs `body` inside one immediate transaction; on failure rolls back and reports `what`.
  bool InTransaction(const std::string& what, const std::function<bool()>& body);
  // A write from the game: `body` in a transaction, with every wait bounded, then `done` once it
  // committed. A connection that stopped working is closed and reopened, and the write tried
  // once more on the new one.
  bool Write(const std::string& what, const std::function<bool()>& body,
             const std::function<void()>& done);
  // Closes the connection and opens the file again; false leaves it closed (values kept) and
  // the next write tries again.
  bool Reconnect();
  // An error after which this connection may never work again.
  static bool Wedged(int extended_code);
  static int OnBusy(void* self, int tries);
  bool Fail(const std::string& what);
  bool Refuse(const std::string& what);

  std::filesystem::path path_;
  Options options_;
  sqlite3* db_ = nullptr;
  // Sleeps for the busy handler, never cut short.
  sqlite3_vfs* base_vfs_ = nullptr;
  // The extended code of the last failed write.
  int last_code_ = 0;
  std::string reopen_problem_;
  // Failures are recorded but not logged (a write about to be tried again).
  bool quiet_ = false;
  sqlite3_stmt* upsert_ = nullptr;
  sqlite3_stmt* seal_ = nullptr;
  std::map<std::string, int, std::less<>> values_;
  // The stored summary of all records: their number and the sum of their checksums.
  int64_t seal_records_ = 0;
  uint32_t seal_total_ = 0;
  std::string last_error_;
  bool last_write_failed_ = false;
  std::string opening_notice_;
  std::optional<std::filesystem::path> moved_aside_;
};

}  // namespace delve::engine
