#include "engine/storage/SqlitePreferenceStore.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <stdio.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <set>
#include <system_error>
#include <thread>
#include <utility>

#include "engine/core/Log.h"
#include "engine/storage/BoundedWaitVfs.h"
#include "engine/storage/DataFolderLock.h"
#include "engine/storage/FileOps.h"
#include "engine/storage/WalFrames.h"
#include "engine/storage/WalHeader.h"

namespace delve::engine {
namespace {

// Version 1 stores had no checksums; they are upgraded in place when opened.
constexpr int kSchemaVersion = 2;
// Versions above ours up to this one are a later build's; a number past it no build wrote, and is
// damage.
constexpr int kLatestPlausibleVersion = 1000;
constexpr const char* kCreateRecords =
    "CREATE TABLE %s ("
    "  key TEXT PRIMARY KEY NOT NULL,"
    "  value INTEGER NOT NULL CHECK (typeof(value) = 'integer' AND"
    "                                value BETWEEN -2147483648 AND 2147483647),"
    "  checksum INTEGER NOT NULL"
    ") WITHOUT ROWID;";
constexpr const char* kCreateSeal =
    "CREATE TABLE seal ("
    "  id INTEGER PRIMARY KEY CHECK (id = 1),"
    "  records INTEGER NOT NULL,"
    "  total INTEGER NOT NULL"
    ");";
// Files SQLite keeps beside the database; they belong to it and move with it.
constexpr const char* kSidecarSuffixes[] = {"-wal", "-shm", "-journal"};
constexpr char kChecksumSalt[] = "delve-prefs";

// Owns a prepared statement for the length of one query.
class Statement {
 public:
  Statement(sqlite3* db, const std::string& sql) {
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt_, nullptr) != SQLITE_OK) stmt_ = nullptr;
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  bool ok() const { return stmt_ != nullptr; }
  sqlite3_stmt* get() const { return stmt_; }
  std::string Text(int column) const {
    const unsigned char* text = sqlite3_column_text(stmt_, column);
    return text ? std::string(reinterpret_cast<const char*>(text),
                              static_cast<size_t>(sqlite3_column_bytes(stmt_, column)))
                : std::string();
  }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

bool Exec(sqlite3* db, const std::string& sql) {
  return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

std::string RecordsTable(const char* name) {
  char sql[512];
  std::snprintf(sql, sizeof sql, kCreateRecords, name);
  return sql;
}

// Built by appending into one string: GCC 12 misreads `"'" + path.string() + "'"` as an
// overlapping copy (-Wrestrict) at -O3.
std::string Quote(const std::filesystem::path& path) {
  const std::string text = path.string();
  std::string quoted;
  quoted.reserve(text.size() + 2);
  quoted += '\'';
  quoted += text;
  quoted += '\'';
  return quoted;
}

// The report of an unusable file is one line, whatever SQLite said.
std::string OneLine(std::string text) {
  for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at)) {
    text.replace(at, 1, "; ");
  }
  return text;
}

// Errors that say nothing about the file itself: the same file may open a moment later. A read
// the system failed (EIO, a device gone) comes back as SQLITE_IOERR_CORRUPTFS: that is the disk
// speaking, not the file's content. A short read is the file itself being shorter than it says.
bool IsPassing(int extended_code) {
  if (extended_code == SQLITE_IOERR_SHORT_READ) return false;
  switch (extended_code & 0xff) {
    case SQLITE_IOERR:
    case SQLITE_FULL:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_READONLY:
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_NOMEM:
    case SQLITE_PROTOCOL:
    case SQLITE_NOLFS:
    case SQLITE_AUTH:
    case SQLITE_INTERRUPT:
      return true;
    default:
      return false;
  }
}

// An integrity report that blames an I/O error ("unable to get the page. error code=266").
bool ReportsPassingError(const std::string& report) {
  constexpr std::string_view kMarker = "error code=";
  for (size_t at = report.find(kMarker); at != std::string::npos;
       at = report.find(kMarker, at + 1)) {
    if (IsPassing(std::atoi(report.c_str() + at + kMarker.size()))) return true;
  }
  return false;
}

bool Exists(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

// The file's status; a failure other than its absence is a passing problem named by its cause.
std::optional<std::string> Examine(const std::filesystem::path& path,
                                   std::filesystem::file_status& status) {
  std::error_code ec;
  status = std::filesystem::symlink_status(path, ec);
  if (ec && ec != std::errc::no_such_file_or_directory) {
    return "cannot be examined (" + Quote(path) + ": " + ec.message() + ")";
  }
  return std::nullopt;
}

}  // namespace

uint32_t SqlitePreferenceStore::RecordChecksum(std::string_view key, int value) {
  uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(kChecksumSalt), sizeof kChecksumSalt);
  crc = crc32(crc, reinterpret_cast<const Bytef*>(key.data()), static_cast<uInt>(key.size()));
  const auto bits = static_cast<uint32_t>(value);
  const unsigned char bytes[5] = {
      0, static_cast<unsigned char>(bits), static_cast<unsigned char>(bits >> 8),
      static_cast<unsigned char>(bits >> 16), static_cast<unsigned char>(bits >> 24)};
  return static_cast<uint32_t>(crc32(crc, bytes, sizeof bytes));
}

SqlitePreferenceStore::SqlitePreferenceStore(const std::filesystem::path& data_dir)
    : SqlitePreferenceStore(data_dir, Options()) {}

SqlitePreferenceStore::SqlitePreferenceStore(const std::filesystem::path& data_dir, Options options)
    : path_(data_dir / kFileName), options_(std::move(options)) {
  KeepDamagedLog();
  std::optional<Problem> problem;
  std::optional<std::string> holder;
  // A read the disk failed can look like damage (SQLite reports some of them as a malformed
  // image): damage is believed only once a second opening finds it too.
  const int confirmations = std::min(2, options_.open_attempts);
  int damaged_in_a_row = 0;
  for (int attempt = 1;; ++attempt) {
    problem = TryOpen();
    if (!problem) return;
    if (problem->newer) break;
    // Files a running game holds are its own: what looks wrong from here may be its write in
    // progress, and is never this process's to move.
    if (!problem->passing) {
      holder = DataFolderLock::HolderElsewhere(data_dir);
      if (holder) problem->passing = true;
    }
    damaged_in_a_row = problem->passing ? 0 : damaged_in_a_row + 1;
    if (damaged_in_a_row >= confirmations || attempt >= options_.open_attempts) break;
    std::this_thread::sleep_for(options_.retry_delay);
  }
  if (!problem->newer && damaged_in_a_row < confirmations) problem->passing = true;
  if (problem->newer) {
    throw PreferenceStoreUnavailable("preferences: " + Quote(path_) + " " + problem->text +
                                     "; update the game to go on with this progress. The file "
                                     "was left as it is");
  }
  if (holder) {
    throw PreferenceStoreUnavailable("preferences: " + Quote(path_) + " " + OneLine(problem->text) +
                                     "; a running copy of the game" +
                                     (holder->empty() ? "" : " (" + *holder + ")") +
                                     " holds the data folder, so the file was left as it is");
  }
  if (problem->passing) {
    throw PreferenceStoreUnavailable("preferences: cannot use " + Quote(path_) + ": " +
                                     OneLine(problem->text) + "; the file was left as it is");
  }
  MoveAside(problem->text);
  const std::string problem_text = OneLine(problem->text);
  Log(LogLevel::kWarning, "preferences",
      Quote(path_) + " " + problem_text + "; kept it as " + Quote(*moved_aside_) +
          " and started with empty preferences");
  opening_notice_ = "kept as " + moved_aside_->filename().string() + ", a new game starts";
  if (std::optional<Problem> again = TryOpen()) {
    throw PreferenceStoreUnavailable("preferences: cannot create a new store at " + Quote(path_) +
                                     ": " + OneLine(again->text));
  }
}

SqlitePreferenceStore::~SqlitePreferenceStore() { Close(); }

SqlitePreferenceStore::Problem SqlitePreferenceStore::SqliteProblem(const std::string& what) const {
  const int code = db_ ? sqlite3_extended_errcode(db_) : SQLITE_CANTOPEN;
  std::string detail = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(code);
  const int system_error = db_ ? sqlite3_system_errno(db_) : 0;
  if (!IsPassing(code)) return {false, what + " (" + detail + ")"};
  if (system_error != 0) detail += ": " + std::string(std::strerror(system_error));
  // SQLite names the step that failed (a read may need to write the shared index beside the
  // file); the player needs the reason.
  const std::string cause = PassingCause(code, system_error);
  return {true, cause.empty() ? what + " (" + detail + ")"
                              : "cannot be opened: " + cause + " (" + detail + ")"};
}

std::string SqlitePreferenceStore::PassingCause(int code, int system_error) const {
  const int primary = code & 0xff;
  if (primary == SQLITE_FULL || system_error == ENOSPC || system_error == EDQUOT) {
    return "the disk is full";
  }
  if (system_error == EROFS) return "the disk is read-only";
  if (system_error == EACCES || system_error == EPERM || primary == SQLITE_READONLY ||
      primary == SQLITE_PERM || primary == SQLITE_CANTOPEN) {
    // The log and the shared index are made beside the file: a folder that may not be written
    // keeps a store from opening even when the file itself may be.
    const std::filesystem::path folder = path_.parent_path();
    if (access(folder.c_str(), W_OK) != 0) {
      return "the folder " + Quote(folder) + " may not be written (" + std::strerror(errno) + ")";
    }
    if (system_error == EACCES || system_error == EPERM) return "permission denied";
  }
  if (system_error == EIO) return "the disk failed to read or write it";
  if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) return "another program is using it";
  return "";
}

std::optional<SqlitePreferenceStore::Problem> SqlitePreferenceStore::TryOpen() {
  namespace fs = std::filesystem;
  fs::file_status status;
  if (std::optional<std::string> fault = Examine(path_, status)) return Problem{true, *fault};
  const bool exists = fs::exists(status);
  if (exists && fs::is_directory(status)) return Problem{false, "is a folder, not a file"};
  const fs::path wal = path_.string() + "-wal";
  fs::file_status wal_status;
  if (std::optional<std::string> fault = Examine(wal, wal_status)) return Problem{true, *fault};
  if (std::optional<std::string> damaged = CheckWalHeader(wal)) return Problem{false, *damaged};
  if (!exists && fs::exists(wal_status)) return Problem{false, "is missing but its log is there"};

  const char* bounded = BoundedWaitVfs::Over(options_.vfs);
  const char* vfs = bounded ? bounded : options_.vfs.empty() ? nullptr : options_.vfs.c_str();
  const int rc =
      sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, vfs);
  if (rc != SQLITE_OK) {
    Problem problem = SqliteProblem("cannot be opened");
    if (db_ == nullptr)
      problem = {true, std::string("cannot be opened (") + sqlite3_errstr(rc) + ")"};
    Close();
    return problem;
  }
  sqlite3_extended_result_codes(db_, 1);
  base_vfs_ = BoundedWaitVfs::Base(vfs);
  sqlite3_busy_handler(db_, &SqlitePreferenceStore::OnBusy, this);
  // While the file is being judged, closing must not fold a leftover WAL into it: a file we
  // reject is kept exactly as found.
  sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  if (std::optional<Problem> problem = CheckAndLoad()) {
    Close();
    return problem;
  }
  sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
  return std::nullopt;
}

std::optional<SqlitePreferenceStore::Problem> SqlitePreferenceStore::CheckAndLoad() {
  if (sqlite3_db_readonly(db_, "main") == 1) {
    const int error = access(path_.c_str(), W_OK) == 0 ? 0 : errno;
    return Problem{true, std::string("cannot be opened for writing") +
                             (error ? " (" + std::string(std::strerror(error)) + ")" : "")};
  }
  // Everything is judged on one snapshot: a game writing beside a reader commits records and
  // their seal together, and reading them in separate transactions would see half of a commit.
  if (!Exec(db_, "BEGIN")) return SqliteProblem("cannot be read");
  Found found = Found::kEmpty;
  std::optional<Problem> problem = Inspect(found);
  if (!sqlite3_get_autocommit(db_) && !Exec(db_, problem ? "ROLLBACK" : "COMMIT") && !problem) {
    problem = SqliteProblem("cannot be read");
  }
  if (problem) return problem;
  if (found == Found::kEmpty) return CreateSchema();
  {
    Statement wal(db_, "PRAGMA journal_mode = WAL");
    if (!wal.ok() || sqlite3_step(wal.get()) != SQLITE_ROW || wal.Text(0) != "wal") {
      Problem not_wal = SqliteProblem("cannot be switched to WAL mode");
      not_wal.passing = true;
      return not_wal;
    }
  }
  // In WAL mode NORMAL syncs only at checkpoints: a commit is in the log, in the operating
  // system's hands, when it returns, which a killed process cannot undo.
  if (!Exec(db_, "PRAGMA synchronous = NORMAL")) return SqliteProblem("cannot be set up");
  if (found == Found::kUnchecked) {
    if (std::optional<Problem> not_upgraded = Upgrade()) return not_upgraded;
  }
  return Prepare();
}

std::optional<SqlitePreferenceStore::Problem> SqlitePreferenceStore::Inspect(Found& found) {
  // Only reads until the file is accepted.
  {
    Statement check(db_, "PRAGMA integrity_check(1)");
    if (!check.ok() || sqlite3_step(check.get()) != SQLITE_ROW) {
      if ((sqlite3_errcode(db_) & 0xff) == SQLITE_NOTADB) {
        return Problem{false, "is not a SQLite database"};
      }
      return SqliteProblem("cannot be read");
    }
    if (const std::string report = check.Text(0); report != "ok") {
      // A page that could not be read is reported in the text, not as the statement's error.
      return Problem{ReportsPassingError(report), "failed its integrity check (" + report + ")"};
    }
  }
  std::set<std::string> objects;
  {
    // SQLite's own objects (the key's automatic index, statistics) are not part of the schema.
    Statement schema(
        db_, "SELECT type, name FROM sqlite_schema WHERE name NOT LIKE 'sqlite\\_%' ESCAPE '\\'");
    if (!schema.ok()) return SqliteProblem("cannot be read");
    int rc;
    while ((rc = sqlite3_step(schema.get())) == SQLITE_ROW) {
      objects.insert(schema.Text(0) + " '" + schema.Text(1) + "'");
    }
    if (rc != SQLITE_DONE) return SqliteProblem("cannot be read");
  }
  int version = 0;
  {
    Statement user_version(db_, "PRAGMA user_version");
    if (!user_version.ok() || sqlite3_step(user_version.get()) != SQLITE_ROW) {
      return SqliteProblem("cannot be read");
    }
    version = sqlite3_column_int(user_version.get(), 0);
  }
  if (objects.empty() && version == 0) {
    found = Found::kEmpty;
    return std::nullopt;
  }
  // A later build may have changed anything past the version: judge none of it.
  if (version > kSchemaVersion && version <= kLatestPlausibleVersion) {
    Problem problem{false, "was saved by a newer version of the game (save format " +
                               std::to_string(version) + "; this version reads format " +
                               std::to_string(kSchemaVersion) + " and older)"};
    problem.newer = true;
    return problem;
  }

  bool has_table = objects.erase("table 'prefs'") > 0;
  bool has_seal = objects.erase("table 'seal'") > 0;
  if (!objects.empty())
    return Problem{false, "has an unexpected schema (" + *objects.begin() + ")"};
  if (!has_table) return Problem{false, "has no table 'prefs'"};
  if (version != 1 && version != kSchemaVersion) {
    return Problem{false, "has schema version " + std::to_string(version) + ", expected " +
                              std::to_string(kSchemaVersion)};
  }
  const bool checked = version == kSchemaVersion;
  found = checked ? Found::kChecked : Found::kUnchecked;
  if (checked != has_seal) return Problem{false, "has an unexpected schema (table 'seal')"};
  {
    Statement columns(db_, "SELECT name, pk FROM pragma_table_info('prefs') ORDER BY cid");
    std::vector<std::pair<std::string, int>> found_columns;
    int rc;
    while (columns.ok() && (rc = sqlite3_step(columns.get())) == SQLITE_ROW) {
      found_columns.emplace_back(columns.Text(0), sqlite3_column_int(columns.get(), 1));
    }
    if (!columns.ok() || rc != SQLITE_DONE) return SqliteProblem("cannot be read");
    std::vector<std::pair<std::string, int>> expected = {{"key", 1}, {"value", 0}};
    if (checked) expected.emplace_back("checksum", 0);
    if (found_columns != expected) {
      return Problem{false, checked ? "has an unexpected schema (table 'prefs' must have columns "
                                      "key, value, checksum)"
                                    : "has an unexpected schema (table 'prefs' must have columns "
                                      "key, value)"};
    }
  }
  return LoadRecords(checked);
}

std::optional<SqlitePreferenceStore::Problem> SqlitePreferenceStore::LoadRecords(bool checked) {
  Statement rows(db_, std::string("SELECT key, value, typeof(key), typeof(value)") +
                          (checked ? ", checksum, typeof(checksum)" : "") + " FROM prefs");
  if (!rows.ok()) return SqliteProblem("cannot be read");
  int rc;
  int64_t records = 0;
  uint32_t total = 0;
  while ((rc = sqlite3_step(rows.get())) == SQLITE_ROW) {
    std::string key = rows.Text(0);
    if (rows.Text(2) != "text")
      return Problem{false, "has a key that is not text (" + rows.Text(2) + ")"};
    sqlite3_int64 value = sqlite3_column_int64(rows.get(), 1);
    if (rows.Text(3) != "integer" || value < std::numeric_limits<int>::min() ||
        value > std::numeric_limits<int>::max()) {
      return Problem{false, "holds a value that is not a 32-bit integer under key '" + key + "' (" +
                                rows.Text(1) + ")"};
    }
    if (checked) {
      const uint32_t expected = RecordChecksum(key, static_cast<int>(value));
      if (rows.Text(5) != "integer" ||
          sqlite3_column_int64(rows.get(), 4) != static_cast<sqlite3_int64>(expected)) {
        return Problem{
            false, "holds a changed record under key '" + key + "' (its checksum does not match)"};
      }
      total += expected;
    }
    if (options_.check) {
      if (std::string wrong = options_.check(key, static_cast<int>(value)); !wrong.empty()) {
        return Problem{false, "holds an impossible value under key '" + key + "' (" +
                                  std::to_string(value) + ": " + wrong + ")"};
      }
    }
    ++records;
    values_[key] = static_cast<int>(value);
  }
  if (rc != SQLITE_DONE) return SqliteProblem("cannot be read");
  if (checked) {
    Statement seal(db_, "SELECT records, total FROM seal WHERE id = 1");
    if (!seal.ok()) return SqliteProblem("cannot be read");
    rc = sqlite3_step(seal.get());
    if (rc == SQLITE_DONE) return Problem{false, "has lost the checksum of its content"};
    if (rc != SQLITE_ROW) return SqliteProblem("cannot be read");
    if (sqlite3_column_int64(seal.get(), 0) != records ||
        sqlite3_column_int64(seal.get(), 1) != static_cast<sqlite3_int64>(total)) {
      return Problem{false,
                     "does not match the checksum of its content (records were lost or "
                     "changed)"};
    }
  }
  seal_records_ = records;
  seal_total_ = total;
  if (!checked) {
    seal_total_ = 0;
    for (const auto& [key, value] : values_) seal_total_ += RecordChecksum(key, value);
  }
  return std::nullopt;
}

std::optional<SqlitePreferenceStore::Problem> SqlitePreferenceStore::CreateSchema() {
  // WAL first: the mode is recorded in the header, and it must be chosen on an empty file.
  {
    Statement wal(db_, "PRAGMA journal_mode = WAL");
    if (!wal.ok() || sqlite3_step(wal.get()) != SQLITE_ROW || wal.Text(0) != "wal") {
      Problem problem = SqliteProblem("cannot be switched to WAL mode");
      problem.passing = true;
      return problem;
    }
  }
  const std::string sql = "BEGIN IMMEDIATE;" + RecordsTable("prefs") + kCreateSeal +
                          "INSERT INTO seal VALUES (1, 0, 0);"
                          "PRAGMA user_version = " +
                          std::to_string(kSchemaVersion) + ";COMMIT;";
  if (!Exec(db_, sql)) {
    Problem problem = SqliteProblem("cannot be initialised");
    // A new file that could not be set up is not a bad file.
    problem.passing = true;
    if (!sqlite3_get_autocommit(db_)) Exec(db_, "ROLLBACK");
    return problem;
  }
  return CheckAndLoad();
}

std::optional<SqlitePreferenceStore::Problem> SqlitePreferenceStore::Upgrade() {
  // One transaction: a store is either still the old one or wholly the new one.
  if (!Exec(db_, "BEGIN IMMEDIATE")) {
    Problem problem = SqliteProblem("cannot be upgraded");
    problem.passing = true;
    return problem;
  }
  // The records were read before the write lock was taken; another copy may have upgraded it
  // since, and then these are not the records to copy.
  {
    Statement user_version(db_, "PRAGMA user_version");
    if (!user_version.ok() || sqlite3_step(user_version.get()) != SQLITE_ROW ||
        sqlite3_column_int(user_version.get(), 0) != 1) {
      Exec(db_, "ROLLBACK");
      return Problem{true, "was changed by another program while being opened"};
    }
  }
  bool ok = Exec(db_, RecordsTable("prefs_checked"));
  {
    Statement insert(db_, "INSERT INTO prefs_checked (key, value, checksum) VALUES (?1, ?2, ?3)");
    ok = ok && insert.ok();
    for (auto it = values_.begin(); ok && it != values_.end(); ++it) {
      sqlite3_reset(insert.get());
      sqlite3_bind_text(insert.get(), 1, it->first.data(), static_cast<int>(it->first.size()),
                        SQLITE_TRANSIENT);
      sqlite3_bind_int(insert.get(), 2, it->second);
      sqlite3_bind_int64(insert.get(), 3, RecordChecksum(it->first, it->second));
      ok = sqlite3_step(insert.get()) == SQLITE_DONE;
    }
  }
  ok = ok && Exec(db_, "DROP TABLE prefs") &&
       Exec(db_, "ALTER TABLE prefs_checked RENAME TO prefs") && Exec(db_, kCreateSeal) &&
       Exec(db_, "INSERT INTO seal VALUES (1, " + std::to_string(seal_records_) + ", " +
                     std::to_string(seal_total_) + ")") &&
       Exec(db_, "PRAGMA user_version = " + std::to_string(kSchemaVersion)) && Exec(db_, "COMMIT");
  if (!ok) {
    Problem problem = SqliteProblem("cannot be upgraded");
    // The old file itself passed every check; failing to rewrite it says nothing against it.
    problem.passing = true;
    if (!sqlite3_get_autocommit(db_)) Exec(db_, "ROLLBACK");
    return problem;
  }
  return std::nullopt;
}

std::optional<SqlitePreferenceStore::Problem> SqlitePreferenceStore::Prepare() {
  if (sqlite3_prepare_v3(db_,
                         "INSERT INTO prefs (key, value, checksum) VALUES (?1, ?2, ?3) "
                         "ON CONFLICT (key) DO UPDATE SET value = excluded.value, "
                         "checksum = excluded.checksum",
                         -1, SQLITE_PREPARE_PERSISTENT, &upsert_, nullptr) != SQLITE_OK ||
      sqlite3_prepare_v3(db_, "UPDATE seal SET records = ?1, total = ?2 WHERE id = 1", -1,
                         SQLITE_PREPARE_PERSISTENT, &seal_, nullptr) != SQLITE_OK) {
    return SqliteProblem("cannot be written");
  }
  return std::nullopt;
}

void SqlitePreferenceStore::MoveAside(const std::string& problem) {
  namespace fs = std::filesystem;
  auto cannot = [&](const fs::path& what, const fs::path& to, int error) {
    return PreferenceStoreUnavailable("preferences: " + Quote(path_) + " " + OneLine(problem) +
                                      ", but " + Quote(what) + " cannot be kept aside as " +
                                      Quote(to) + ": " + std::strerror(error) +
                                      "; nothing was changed");
  };
  for (int n = 1;; ++n) {
    const fs::path aside = path_.string() + ".corrupt-" + std::to_string(n);
    bool taken = Exists(aside);
    for (const char* suffix : kSidecarSuffixes) taken = taken || Exists(aside.string() + suffix);
    if (taken) continue;
    // The log first: a store must never be left in place without the log its latest commits are
    // in, and a log left without its store is refused at the next opening.
    std::vector<std::pair<fs::path, fs::path>> moved;
    auto undo = [&] {
      int ignored = 0;
      for (auto it = moved.rbegin(); it != moved.rend(); ++it) {
        RenameNoReplace(it->second, it->first, ignored);
      }
    };
    int error = 0;
    bool raced = false;
    for (const char* suffix : kSidecarSuffixes) {
      const fs::path sidecar = path_.string() + suffix;
      const fs::path to = aside.string() + suffix;
      if (!Exists(sidecar)) continue;
      if (!RenameNoReplace(sidecar, to, error)) {
        undo();
        if (error == EEXIST) {
          raced = true;
          break;
        }
        throw cannot(sidecar, to, error);
      }
      moved.emplace_back(sidecar, to);
    }
    if (raced) continue;
    if (Exists(path_) && !RenameNoReplace(path_, aside, error)) {
      undo();
      if (error == EEXIST) continue;
      throw cannot(path_, aside, error);
    }
    moved_aside_ = aside;
    return;
  }
}

void SqlitePreferenceStore::KeepDamagedLog() {
  namespace fs = std::filesystem;
  const WalFrames log(path_);
  // A running game's log is its own to write, even when no connection of it is open right now.
  if (log.Damage().empty() || DataFolderLock::HolderElsewhere(path_.parent_path())) return;
  // A failing disk can return wrong bytes without an error: damage is believed when a second
  // reading finds the same.
  const WalFrames again(path_);
  if (again.Damage() != log.Damage() || again.KeptBytes() != log.KeptBytes()) return;
  // Copies, not moves: the store stays in place and opens with what the log still gives back.
  for (int n = 1;; ++n) {
    const fs::path aside = path_.string() + ".corrupt-" + std::to_string(n);
    bool taken = Exists(aside);
    for (const char* suffix : kSidecarSuffixes) taken = taken || Exists(aside.string() + suffix);
    if (taken) continue;
    std::vector<fs::path> copies;
    std::error_code ec;
    auto copy = [&](const fs::path& from, const fs::path& to) {
      // Never over a file that is there: a copy made under another name by a racing opener.
      if (fs::copy_file(from, to, fs::copy_options::none, ec)) copies.push_back(to);
      return !ec;
    };
    bool ok = copy(path_, aside);
    if (!ok && ec == std::errc::file_exists) continue;
    for (const char* suffix : kSidecarSuffixes) {
      if (ok && Exists(path_.string() + suffix))
        ok = copy(path_.string() + suffix, aside.string() + suffix);
    }
    if (!ok) {
      const std::string reason = ec.message();
      for (const fs::path& made : copies) fs::remove(made, ec);
      throw PreferenceStoreUnavailable("preferences: " + Quote(path_) + " " + log.Damage() +
                                       ", but it cannot be kept aside as " + Quote(aside) + ": " +
                                       reason + "; nothing was changed");
    }
    // Cut what SQLite would not replay: the frames past the damage would otherwise still look
    // like lost commits after the next kill.
    fs::resize_file(path_.string() + "-wal", log.KeptBytes(), ec);
    Log(LogLevel::kWarning, "preferences",
        Quote(path_) + " " + log.Damage() + "; kept it with its log as " + Quote(aside) +
            " and opened the progress saved before the damage");
    opening_notice_ =
        "recent progress could not be restored (kept as " + aside.filename().string() + ")";
    moved_aside_ = aside;
    return;
  }
}

void SqlitePreferenceStore::Close() {
  sqlite3_finalize(upsert_);
  upsert_ = nullptr;
  sqlite3_finalize(seal_);
  seal_ = nullptr;
  sqlite3_close_v2(db_);
  db_ = nullptr;
  values_.clear();
  seal_records_ = 0;
  seal_total_ = 0;
}

int SqlitePreferenceStore::OnBusy(void* self, int tries) {
  auto* store = static_cast<SqlitePreferenceStore*>(self);
  // Another program's lock: opening may wait for it, a write on the frame only briefly.
  const auto budget = std::chrono::duration_cast<std::chrono::microseconds>(
      BoundedWaitVfs::Bounded() ? store->options_.write_wait : store->options_.busy_timeout);
  const int64_t step = std::clamp<int64_t>(budget.count() / 4, 1, 1000);
  if (store->base_vfs_ == nullptr || (tries + 1) * step > budget.count()) return 0;
  // The sleep of the VFS under the bounded one: this wait is the one meant to last.
  store->base_vfs_->xSleep(store->base_vfs_, static_cast<int>(step));
  return 1;
}

bool SqlitePreferenceStore::Wedged(int extended_code) {
  switch (extended_code) {
    case SQLITE_IOERR_LOCK:
    case SQLITE_IOERR_UNLOCK:
    case SQLITE_IOERR_RDLOCK:
    case SQLITE_IOERR_SHMLOCK:
    case SQLITE_IOERR_SHMMAP:
    case SQLITE_IOERR_CHECKRESERVEDLOCK:
      return true;
    default:
      // A lock this connection left held (its unlock failed) reads as busy or as a broken
      // locking protocol to itself for ever; another program's lock reads as busy too, and then
      // reopening costs little.
      return (extended_code & 0xff) == SQLITE_PROTOCOL || (extended_code & 0xff) == SQLITE_BUSY;
  }
}

bool SqlitePreferenceStore::Reconnect() {
  auto values = values_;
  const int64_t records = seal_records_;
  const uint32_t total = seal_total_;
  Close();
  const std::optional<Problem> problem = TryOpen();
  if (!problem) {
    Log(LogLevel::kWarning, "preferences",
        "the connection to " + Quote(path_) + " had stopped working; reopened it");
    return true;
  }
  // What the game has seen stays; the next write tries again.
  values_ = std::move(values);
  seal_records_ = records;
  seal_total_ = total;
  reopen_problem_ = OneLine(problem->text);
  return false;
}

bool SqlitePreferenceStore::Write(const std::string& what, const std::function<bool()>& body,
                                  const std::function<void()>& done) {
  const BoundedWaitVfs::Scope bounded;
  if (db_ == nullptr && !Reconnect()) {
    return Refuse(what + " to " + Quote(path_) + ": it could not be reopened (" + reopen_problem_ +
                  ")");
  }
  // The first failure is told only if there is no second try.
  quiet_ = true;
  const bool committed = InTransaction(what, body);
  quiet_ = false;
  if (committed) {
    done();
    return true;
  }
  if (!Wedged(last_code_) || !Reconnect()) {
    Log(LogLevel::kError, "preferences",
        last_error_.substr(std::string_view("preferences: ").size()));
    return false;
  }
  // A fresh connection, on the values as the file has them.
  if (!InTransaction(what, body)) return false;
  done();
  return true;
}

int SqlitePreferenceStore::GetInt(std::string_view key, int default_value) const {
  auto it = values_.find(key);
  return it == values_.end() ? default_value : it->second;
}

bool SqlitePreferenceStore::HasKey(std::string_view key) const {
  return values_.find(key) != values_.end();
}

bool SqlitePreferenceStore::SetInt(std::string_view key, int value) {
  return Commit({{std::string(key), value}});
}

bool SqlitePreferenceStore::DeleteAll() {
  return Write(
      "cannot delete all preferences",
      [this] {
        return Exec(db_, "DELETE FROM prefs") &&
               Exec(db_, "UPDATE seal SET records = 0, total = 0 WHERE id = 1");
      },
      [this] {
        values_.clear();
        seal_records_ = 0;
        seal_total_ = 0;
      });
}

PreferenceStore::Entries SqlitePreferenceStore::List() const {
  return Entries(values_.begin(), values_.end());
}

bool SqlitePreferenceStore::Commit(const Entries& sets) {
  std::map<std::string, int, std::less<>> changes;
  for (const auto& [key, value] : sets) {
    if (options_.check) {
      if (std::string wrong = options_.check(key, value); !wrong.empty()) {
        return Refuse("cannot save " + DescribeKeys(sets) + ": '" + key + "' may not be " +
                      std::to_string(value) + " (" + wrong + ")");
      }
    }
    changes[key] = value;
  }
  // Worked out inside the transaction: a reopened connection starts from the file's values.
  int64_t records = 0;
  uint32_t total = 0;
  auto body = [&] {
    records = seal_records_;
    total = seal_total_;
    for (const auto& [key, value] : changes) {
      if (auto old = values_.find(key); old != values_.end()) {
        total -= RecordChecksum(key, old->second);
      } else {
        ++records;
      }
      total += RecordChecksum(key, value);
    }
    bool ok = true;
    for (auto it = changes.begin(); ok && it != changes.end(); ++it) {
      sqlite3_reset(upsert_);
      sqlite3_bind_text(upsert_, 1, it->first.data(), static_cast<int>(it->first.size()),
                        SQLITE_TRANSIENT);
      sqlite3_bind_int(upsert_, 2, it->second);
      sqlite3_bind_int64(upsert_, 3, RecordChecksum(it->first, it->second));
      ok = sqlite3_step(upsert_) == SQLITE_DONE;
    }
    if (ok) {
      sqlite3_reset(seal_);
      sqlite3_bind_int64(seal_, 1, records);
      sqlite3_bind_int64(seal_, 2, total);
      ok = sqlite3_step(seal_) == SQLITE_DONE;
    }
    sqlite3_reset(upsert_);
    sqlite3_reset(seal_);
    return ok;
  };
  return Write("cannot save " + DescribeKeys(sets), body, [&] {
    for (const auto& [key, value] : changes) values_[key] = value;
    seal_records_ = records;
    seal_total_ = total;
  });
}

const std::string& SqlitePreferenceStore::LastError() const { return last_error_; }

bool SqlitePreferenceStore::InTransaction(const std::string& what,
                                          const std::function<bool()>& body) {
  if (!Exec(db_, "BEGIN IMMEDIATE")) return Fail(what);
  if (!body() || !Exec(db_, "COMMIT")) {
    bool failed = Fail(what);
    // A failed COMMIT can leave the transaction open; nothing of it may stay.
    if (!sqlite3_get_autocommit(db_)) Exec(db_, "ROLLBACK");
    return failed;
  }
  last_write_failed_ = false;
  return true;
}

bool SqlitePreferenceStore::Fail(const std::string& what) {
  last_code_ = sqlite3_extended_errcode(db_);
  return Refuse(what + " to " + Quote(path_) + ": " + sqlite3_errmsg(db_));
}

bool SqlitePreferenceStore::Refuse(const std::string& what) {
  last_error_ = "preferences: " + what;
  last_write_failed_ = true;
  if (!quiet_) Log(LogLevel::kError, "preferences", what);
  return false;
}

}  // namespace delve::engine
