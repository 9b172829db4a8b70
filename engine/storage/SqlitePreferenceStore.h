#pragma once

#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <string>

#include "engine/storage/PreferenceStore.h"

struct sqlite3;
struct sqlite3_stmt;

namespace delve::engine {

// The saved progress: one SQLite file, prefs.sqlite, in the data folder. Every write is its own
// committed transaction in WAL mode with synchronous=FULL, so a value survives the process being
// killed (and a power cut) the moment the write returns true. Reads come from a copy in memory
// that is changed only after the write has committed.
//
// A file that cannot be opened or is not a valid store is reported on the log stream, renamed to
// prefs.sqlite.corrupt-N (never replacing an earlier one) and replaced by an empty store. Throws
// std::runtime_error if even a fresh store cannot be made, or if another program keeps the file
// locked (it is in use, not broken, so it stays in place).
class SqlitePreferenceStore : public PreferenceStore {
 public:
  static constexpr const char* kFileName = "prefs.sqlite";

  explicit SqlitePreferenceStore(const std::filesystem::path& data_dir,
                                 std::ostream& log = std::cerr);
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

  const std::filesystem::path& FilePath() const { return path_; }
  // Where an unusable file found at opening was moved; empty if the file was fine.
  const std::optional<std::filesystem::path>& MovedAsidePath() const { return moved_aside_; }

 private:
  // Opens and checks path_; on success db_ is open and values_ loaded, otherwise returns the
  // problem and leaves nothing open.
  std::optional<std::string> TryOpen();
  std::optional<std::string> CheckAndLoad();
  std::optional<std::string> CreateSchema();
  void MoveAside();
  void Close();
  // Runs `body` inside one immediate transaction; on failure rolls back and reports `what`.
  bool InTransaction(const std::string& what, const std::function<bool()>& body);
  bool Fail(const std::string& what);

  std::filesystem::path path_;
  std::ostream& log_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  std::map<std::string, int, std::less<>> values_;
  std::string last_error_;
  std::optional<std::filesystem::path> moved_aside_;
  // The last TryOpen failed on a lock held elsewhere.
  bool busy_ = false;
};

}  // namespace delve::engine
