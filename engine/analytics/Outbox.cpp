#include "engine/analytics/Outbox.h"

#include <sqlite3.h>

#include <stdexcept>

namespace delve::engine {
namespace {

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
  void Bind(int i, const std::string& text) {
    sqlite3_bind_text(stmt_, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  }
  void Bind(int i, int64_t value) { sqlite3_bind_int64(stmt_, i, value); }
  int Step() { return sqlite3_step(stmt_); }
  std::string Text(int column) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    return text == nullptr
               ? std::string()
               : std::string(text, static_cast<size_t>(sqlite3_column_bytes(stmt_, column)));
  }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

}  // namespace

std::filesystem::path Outbox::FilePath(const std::filesystem::path& dataDir) {
  return dataDir / "analytics-outbox.sqlite";
}

Outbox::Outbox(const std::optional<std::filesystem::path>& dataDir, size_t capacity)
    : file_(dataDir ? FilePath(*dataDir).string() : ":memory:"), capacity_(capacity) {
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
  if (sqlite3_open_v2(file_.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
    const std::string message = db_ != nullptr ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    db_ = nullptr;
    throw std::runtime_error(file_ + ": cannot open the analytics outbox: " + message);
  }
  sqlite3_busy_timeout(db_, 2000);
  // WAL with NORMAL sync keeps every commit across a kill of the program without a sync per event.
  const bool ok =
      Exec("PRAGMA journal_mode=WAL") && Exec("PRAGMA synchronous=NORMAL") &&
      Exec(
          "CREATE TABLE IF NOT EXISTS events(id INTEGER PRIMARY KEY AUTOINCREMENT, "
          "service TEXT NOT NULL, body TEXT NOT NULL)") &&
      Exec("CREATE TABLE IF NOT EXISTS state(key TEXT PRIMARY KEY, value TEXT NOT NULL)");
  if (!ok) {
    const std::string message = lastError_;
    sqlite3_close(db_);
    db_ = nullptr;
    throw std::runtime_error(message);
  }
}

Outbox::~Outbox() { sqlite3_close(db_); }

std::string Outbox::Where() const { return file_ + ": "; }

bool Outbox::Exec(const char* sql) {
  char* message = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
  lastError_ = Where() + (message != nullptr ? message : "error");
  sqlite3_free(message);
  return false;
}

bool Outbox::Store(const std::string& service, const std::string& body) {
  std::lock_guard lock(mutex_);
  Statement insert(db_, "INSERT INTO events(service, body) VALUES(?, ?)");
  if (!insert.ok()) {
    lastError_ = Where() + sqlite3_errmsg(db_);
    return false;
  }
  insert.Bind(1, service);
  insert.Bind(2, body);
  if (insert.Step() != SQLITE_DONE) {
    lastError_ = Where() + sqlite3_errmsg(db_);
    return false;
  }
  Statement trim(db_,
                 "DELETE FROM events WHERE id IN (SELECT id FROM events ORDER BY id LIMIT "
                 "max(0, (SELECT count(*) FROM events) - ?))");
  if (trim.ok()) {
    trim.Bind(1, static_cast<int64_t>(capacity_));
    trim.Step();
  }
  return true;
}

std::vector<OutboxEvent> Outbox::Peek(const std::string& service, size_t limit) const {
  std::lock_guard lock(mutex_);
  std::vector<OutboxEvent> out;
  Statement select(db_, "SELECT id, body FROM events WHERE service = ? ORDER BY id LIMIT ?");
  if (!select.ok()) return out;
  select.Bind(1, service);
  select.Bind(2, static_cast<int64_t>(limit));
  while (select.Step() == SQLITE_ROW)
    out.push_back({sqlite3_column_int64(select.get(), 0), service, select.Text(1)});
  return out;
}

bool Outbox::Delete(const std::vector<int64_t>& ids) {
  std::lock_guard lock(mutex_);
  if (!Exec("BEGIN")) return false;
  Statement remove(db_, "DELETE FROM events WHERE id = ?");
  bool ok = remove.ok();
  for (const int64_t id : ids) {
    if (!ok) break;
    sqlite3_reset(remove.get());
    remove.Bind(1, id);
    ok = remove.Step() == SQLITE_DONE;
  }
  if (!ok) {
    lastError_ = Where() + sqlite3_errmsg(db_);
    Exec("ROLLBACK");
    return false;
  }
  return Exec("COMMIT");
}

size_t Outbox::Count(const std::string& service) const {
  std::lock_guard lock(mutex_);
  Statement count(db_, "SELECT count(*) FROM events WHERE service = ?");
  if (!count.ok()) return 0;
  count.Bind(1, service);
  return count.Step() == SQLITE_ROW ? static_cast<size_t>(sqlite3_column_int64(count.get(), 0)) : 0;
}

size_t Outbox::Count() const {
  std::lock_guard lock(mutex_);
  Statement count(db_, "SELECT count(*) FROM events");
  return count.ok() && count.Step() == SQLITE_ROW
             ? static_cast<size_t>(sqlite3_column_int64(count.get(), 0))
             : 0;
}

bool Outbox::Clear() {
  std::lock_guard lock(mutex_);
  return Exec("DELETE FROM events");
}

std::optional<std::string> Outbox::GetState(const std::string& key) const {
  std::lock_guard lock(mutex_);
  Statement select(db_, "SELECT value FROM state WHERE key = ?");
  if (!select.ok()) return std::nullopt;
  select.Bind(1, key);
  if (select.Step() != SQLITE_ROW) return std::nullopt;
  return select.Text(0);
}

bool Outbox::SetState(const std::string& key, const std::string& value) {
  std::lock_guard lock(mutex_);
  Statement upsert(db_,
                   "INSERT INTO state(key, value) VALUES(?, ?) "
                   "ON CONFLICT(key) DO UPDATE SET value = excluded.value");
  if (!upsert.ok()) return false;
  upsert.Bind(1, key);
  upsert.Bind(2, value);
  if (upsert.Step() == SQLITE_DONE) return true;
  lastError_ = Where() + sqlite3_errmsg(db_);
  return false;
}

bool Outbox::EraseState(const std::string& key) {
  std::lock_guard lock(mutex_);
  Statement remove(db_, "DELETE FROM state WHERE key = ?");
  if (!remove.ok()) return false;
  remove.Bind(1, key);
  return remove.Step() == SQLITE_DONE;
}

std::string Outbox::LastError() const {
  std::lock_guard lock(mutex_);
  return lastError_;
}

}  // namespace delve::engine
