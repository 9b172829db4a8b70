#include "engine/storage/SqlitePreferenceStore.h"

#include <sqlite3.h>

#include <limits>
#include <set>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace delve::engine {
namespace {

constexpr int kSchemaVersion = 1;
constexpr const char* kCreateSchema =
    "CREATE TABLE prefs ("
    "  key TEXT PRIMARY KEY NOT NULL,"
    "  value INTEGER NOT NULL CHECK (typeof(value) = 'integer' AND"
    "                                value BETWEEN -2147483648 AND 2147483647)"
    ") WITHOUT ROWID;"
    "PRAGMA user_version = 1;";
// Files SQLite keeps beside the database; they belong to it and move with it.
constexpr const char* kSidecarSuffixes[] = {"-wal", "-shm", "-journal"};

// Owns a prepared statement for the length of one query.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) {
    if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) stmt_ = nullptr;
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

bool Exec(sqlite3* db, const char* sql) {
  return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

std::string Quote(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

// The report of an unusable file is one line, whatever SQLite said.
std::string OneLine(std::string text) {
  for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at)) {
    text.replace(at, 1, "; ");
  }
  return text;
}

}  // namespace

SqlitePreferenceStore::SqlitePreferenceStore(const std::filesystem::path& data_dir,
                                             std::ostream& log)
    : path_(data_dir / kFileName), log_(log) {
  std::optional<std::string> problem = TryOpen();
  if (!problem) return;
  if (busy_) {
    // A file another program holds locked is in use, not broken: leave it where it is.
    throw std::runtime_error("preferences: " + Quote(path_) +
                             " is locked by another program: " + OneLine(*problem));
  }
  std::error_code ec;
  if (!std::filesystem::exists(std::filesystem::symlink_status(path_, ec))) {
    // Nothing there to keep: the folder itself is unusable.
    throw std::runtime_error("preferences: cannot create " + Quote(path_) + ": " + *problem);
  }
  MoveAside();
  log_ << "preferences: " << Quote(path_) << " " << OneLine(*problem) << "; kept it as "
       << Quote(*moved_aside_) << " and started with empty preferences\n";
  if (std::optional<std::string> again = TryOpen()) {
    throw std::runtime_error("preferences: cannot create a new store at " + Quote(path_) + ": " +
                             *again);
  }
}

SqlitePreferenceStore::~SqlitePreferenceStore() { Close(); }

std::optional<std::string> SqlitePreferenceStore::TryOpen() {
  int rc =
      sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) {
    std::string problem =
        std::string("cannot be opened (") + (db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc)) + ")";
    Close();
    return problem;
  }
  sqlite3_extended_result_codes(db_, 1);
  // A second copy of the game holding the file should delay a write, not fail it at once.
  sqlite3_busy_timeout(db_, 2000);
  // While the file is being judged, closing must not fold a leftover WAL into it: a file we
  // reject is kept exactly as found.
  sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  std::optional<std::string> problem = CheckAndLoad();
  if (problem) {
    const int code = sqlite3_errcode(db_) & 0xff;
    busy_ = code == SQLITE_BUSY || code == SQLITE_LOCKED;
    Close();
    return problem;
  }
  sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
  return std::nullopt;
}

std::optional<std::string> SqlitePreferenceStore::CheckAndLoad() {
  if (sqlite3_db_readonly(db_, "main") == 1) return "cannot be opened for writing";
  // Only reads until the file is accepted.
  {
    Statement check(db_, "PRAGMA integrity_check(1)");
    if (!check.ok()) return std::string("is not a SQLite database (") + sqlite3_errmsg(db_) + ")";
    int rc = sqlite3_step(check.get());
    if (rc != SQLITE_ROW) {
      return std::string("is not a SQLite database (") + sqlite3_errmsg(db_) + ")";
    }
    if (check.Text(0) != "ok") return "failed its integrity check (" + check.Text(0) + ")";
  }
  std::set<std::string> objects;
  {
    // SQLite's own objects (the key's automatic index, statistics) are not part of the schema.
    Statement schema(
        db_, "SELECT type, name FROM sqlite_schema WHERE name NOT LIKE 'sqlite\\_%' ESCAPE '\\'");
    if (!schema.ok()) return std::string("cannot be read (") + sqlite3_errmsg(db_) + ")";
    while (sqlite3_step(schema.get()) == SQLITE_ROW) {
      objects.insert(schema.Text(0) + " '" + schema.Text(1) + "'");
    }
  }
  int version = 0;
  {
    Statement user_version(db_, "PRAGMA user_version");
    if (user_version.ok() && sqlite3_step(user_version.get()) == SQLITE_ROW) {
      version = sqlite3_column_int(user_version.get(), 0);
    }
  }
  if (objects.empty() && version == 0) return CreateSchema();

  bool has_table = objects.erase("table 'prefs'") > 0;
  if (!objects.empty()) return "has an unexpected schema (" + *objects.begin() + ")";
  if (!has_table) return "has no table 'prefs'";
  if (version != kSchemaVersion) {
    return "has schema version " + std::to_string(version) + ", expected " +
           std::to_string(kSchemaVersion);
  }
  {
    Statement columns(db_, "SELECT name, pk FROM pragma_table_info('prefs') ORDER BY cid");
    std::vector<std::pair<std::string, int>> found;
    while (columns.ok() && sqlite3_step(columns.get()) == SQLITE_ROW) {
      found.emplace_back(columns.Text(0), sqlite3_column_int(columns.get(), 1));
    }
    if (found != std::vector<std::pair<std::string, int>>{{"key", 1}, {"value", 0}}) {
      return std::string("has an unexpected schema (table 'prefs' must have columns key, value)");
    }
  }
  {
    Statement rows(db_, "SELECT key, value, typeof(key), typeof(value) FROM prefs");
    if (!rows.ok()) return std::string("cannot be read (") + sqlite3_errmsg(db_) + ")";
    int rc;
    while ((rc = sqlite3_step(rows.get())) == SQLITE_ROW) {
      std::string key = rows.Text(0);
      if (rows.Text(2) != "text") return "has a key that is not text (" + rows.Text(2) + ")";
      sqlite3_int64 value = sqlite3_column_int64(rows.get(), 1);
      if (rows.Text(3) != "integer" || value < std::numeric_limits<int>::min() ||
          value > std::numeric_limits<int>::max()) {
        return "holds a value that is not a 32-bit integer under key '" + key + "' (" +
               rows.Text(1) + ")";
      }
      values_[key] = static_cast<int>(value);
    }
    if (rc != SQLITE_DONE) return std::string("cannot be read (") + sqlite3_errmsg(db_) + ")";
  }
  {
    Statement wal(db_, "PRAGMA journal_mode = WAL");
    if (!wal.ok() || sqlite3_step(wal.get()) != SQLITE_ROW || wal.Text(0) != "wal") {
      return std::string("cannot be switched to WAL mode (") + sqlite3_errmsg(db_) + ")";
    }
  }
  if (!Exec(db_, "PRAGMA synchronous = FULL")) {
    return std::string("cannot be made durable (") + sqlite3_errmsg(db_) + ")";
  }
  if (sqlite3_prepare_v3(db_,
                         "INSERT INTO prefs (key, value) VALUES (?1, ?2) "
                         "ON CONFLICT (key) DO UPDATE SET value = excluded.value",
                         -1, SQLITE_PREPARE_PERSISTENT, &upsert_, nullptr) != SQLITE_OK) {
    return std::string("cannot be written (") + sqlite3_errmsg(db_) + ")";
  }
  return std::nullopt;
}

std::optional<std::string> SqlitePreferenceStore::CreateSchema() {
  // WAL first: the mode is recorded in the header, and it must be chosen on an empty file.
  {
    Statement wal(db_, "PRAGMA journal_mode = WAL");
    if (!wal.ok() || sqlite3_step(wal.get()) != SQLITE_ROW || wal.Text(0) != "wal") {
      return std::string("cannot be switched to WAL mode (") + sqlite3_errmsg(db_) + ")";
    }
  }
  std::string sql = std::string("BEGIN IMMEDIATE;") + kCreateSchema + "COMMIT;";
  if (!Exec(db_, sql.c_str())) {
    std::string problem = std::string("cannot be initialised (") + sqlite3_errmsg(db_) + ")";
    if (!sqlite3_get_autocommit(db_)) Exec(db_, "ROLLBACK");
    return problem;
  }
  return CheckAndLoad();
}

void SqlitePreferenceStore::MoveAside() {
  namespace fs = std::filesystem;
  auto taken = [](const fs::path& base) {
    std::error_code ec;
    if (fs::exists(fs::symlink_status(base, ec))) return true;
    for (const char* suffix : kSidecarSuffixes) {
      if (fs::exists(fs::symlink_status(base.string() + suffix, ec))) return true;
    }
    return false;
  };
  fs::path aside;
  for (int n = 1;; ++n) {
    aside = path_.string() + ".corrupt-" + std::to_string(n);
    if (!taken(aside)) break;
  }
  std::error_code ec;
  // The sidecars first: the main file is the one that decides whether the rename happened.
  for (const char* suffix : kSidecarSuffixes) {
    fs::path sidecar = path_.string() + suffix;
    if (fs::exists(fs::symlink_status(sidecar, ec))) {
      fs::rename(sidecar, aside.string() + suffix, ec);
      if (ec) {
        throw std::runtime_error("preferences: cannot move " + Quote(sidecar) + " aside to " +
                                 Quote(aside.string() + suffix) + ": " + ec.message());
      }
    }
  }
  if (fs::exists(fs::symlink_status(path_, ec))) {
    fs::rename(path_, aside, ec);
    if (ec) {
      throw std::runtime_error("preferences: cannot move " + Quote(path_) + " aside to " +
                               Quote(aside) + ": " + ec.message());
    }
  }
  moved_aside_ = aside;
}

void SqlitePreferenceStore::Close() {
  sqlite3_finalize(upsert_);
  upsert_ = nullptr;
  sqlite3_close_v2(db_);
  db_ = nullptr;
  values_.clear();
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
  bool ok = InTransaction("cannot delete all preferences",
                          [this] { return Exec(db_, "DELETE FROM prefs"); });
  if (ok) values_.clear();
  return ok;
}

PreferenceStore::Entries SqlitePreferenceStore::List() const {
  return Entries(values_.begin(), values_.end());
}

bool SqlitePreferenceStore::Commit(const Entries& sets) {
  bool ok = InTransaction("cannot save " + DescribeKeys(sets), [this, &sets] {
    for (const auto& [key, value] : sets) {
      sqlite3_reset(upsert_);
      sqlite3_bind_text(upsert_, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
      sqlite3_bind_int(upsert_, 2, value);
      if (sqlite3_step(upsert_) != SQLITE_DONE) return false;
    }
    return true;
  });
  sqlite3_reset(upsert_);
  if (ok) {
    for (const auto& [key, value] : sets) values_[key] = value;
  }
  return ok;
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
  return true;
}

bool SqlitePreferenceStore::Fail(const std::string& what) {
  last_error_ = "preferences: " + what + " to " + Quote(path_) + ": " + sqlite3_errmsg(db_);
  log_ << last_error_ << '\n';
  return false;
}

}  // namespace delve::engine
