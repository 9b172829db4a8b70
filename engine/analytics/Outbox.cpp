/*
 * Puts analytics events and small key-value settings into a SQLite database, by way of a queue in
 * memory that covers the times when the database cannot be written. Each write becomes an Op in
 * pending_; FlushPending, or the destructor at the end, commits the waiting ops in one
 * transaction. A flush takes ops off the queue after its commit succeeds, so a failed one leaves
 * them in place. Peek reads stored events without removing them, and Delete removes them by id.
 * mutex_ guards the connection and queueMutex_ the queue, the values and the error texts; taking
 * them in the reverse order could deadlock.
 */
#include "engine/analytics/Outbox.h"

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <stdexcept>
#include <thread>

#include "engine/core/Log.h"

namespace delve::engine {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// How long the sender's calls and the opening wait for a file another program holds.
constexpr milliseconds kSenderPatience{1000};
constexpr milliseconds kOpenPatience{1000};
// At the end, what still waits in memory gets one short chance.
constexpr milliseconds kClosePatience{100};
// After a failure other than a busy file (no space, no permission, damage), the game's writes are
// tried again this much later rather than every frame.
constexpr milliseconds kFailedRetry{5000};

// Owns one prepared statement and finalizes it at the end of its scope. The attempts given to
// Retrying destroy their statements before they return, so none of them is still open when
// Rollback runs. After a failed prepare ok() is false, and finalizing the null pointer does
// nothing.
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
    // SQLITE_TRANSIENT makes SQLite copy the text during this call, so the caller's string need
    // not live until Step.
    sqlite3_bind_text(stmt_, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  }
  void Bind(int i, int64_t value) { sqlite3_bind_int64(stmt_, i, value); }
  int Step() { return sqlite3_step(stmt_); }
  std::string Text(int column) const {
    // SQL NULL comes back as a null pointer and becomes an empty string. The byte count is asked
    // for after the text, because fetching the text may convert the value and change its size.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    return text == nullptr
               ? std::string()
               : std::string(text, static_cast<size_t>(sqlite3_column_bytes(stmt_, column)));
  }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

// The low byte of a result is the primary code and the higher bits are detail.
// SQLITE_BUSY_SNAPSHOT is 517, and 517 & 0xff is 5, which is SQLITE_BUSY.
bool Busy(int rc) { return (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED; }

// One statement run to its end: SQLITE_OK or the code that stopped it.
int Run(sqlite3* db, const char* sql, const std::vector<std::string>& texts = {}) {
  Statement s(db, sql);
  if (!s.ok()) return sqlite3_errcode(db);
  // SQLite numbers parameters from 1, so texts[0] goes to the first question mark.
  for (size_t i = 0; i < texts.size(); ++i) s.Bind(static_cast<int>(i + 1), texts[i]);
  int rc = s.Step();
  while (rc == SQLITE_ROW) rc = s.Step();
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// The connection's message for a failed call, taken before anything else runs on it.
int Failed(sqlite3* db, int rc, std::string& error) {
  // The first message wins: a text already in `error` is kept. Each attempt therefore clears
  // `error` before it starts, or it would report the failure of an earlier try.
  if (rc != SQLITE_OK && error.empty()) error = sqlite3_errmsg(db);
  return rc;
}

void Rollback(sqlite3* db) {
  // Autocommit is off exactly while a transaction is open. The check is needed because a failed
  // BEGIN opens none, and SQLite ends a transaction by itself after some errors.
  if (sqlite3_get_autocommit(db) == 0) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
}

}  // namespace

std::filesystem::path Outbox::FilePath(const std::filesystem::path& dataDir) {
  return dataDir / "analytics-outbox.sqlite";
}

Outbox::Outbox(const std::optional<std::filesystem::path>& dataDir, size_t capacity)
    : file_(dataDir ? FilePath(*dataDir).string() : ":memory:"), capacity_(capacity) {
  Open(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, true);
}

Outbox::Outbox(const std::filesystem::path& dataDir, ReadOnly)
    : file_(FilePath(dataDir).string()), capacity_(kDefaultCapacity), readOnly_(true) {
  std::error_code ec;
  if (!std::filesystem::exists(file_, ec))
    throw std::runtime_error(Where() + "no analytics outbox");
  Open(SQLITE_OPEN_READONLY, false);
}

void Outbox::Open(int flags, bool create) {
  if (sqlite3_open_v2(file_.c_str(), &db_, flags | SQLITE_OPEN_FULLMUTEX, nullptr) != SQLITE_OK) {
    const std::string message = db_ != nullptr ? sqlite3_errmsg(db_) : "out of memory";
    // SQLite can hand back a handle even when opening fails, and it must still be closed. The
    // message is copied first because it belongs to the handle.
    sqlite3_close(db_);
    db_ = nullptr;
    throw std::runtime_error(Where() + "cannot open the analytics outbox: " + message);
  }
  // Nothing waits inside SQLite: a busy file is retried by the caller, with the connection free.
  sqlite3_busy_timeout(db_, 0);
  try {
    CheckOurs();
    if (create) {
      // SQLite may fall back to a read-only connection for a write-protected file although
      // read-write was asked for, so a successful open does not prove that the file can be
      // written.
      if (readOnly_ || sqlite3_db_readonly(db_, "main") == 1)
        throw std::runtime_error(Where() +
                                 "the analytics outbox is read-only (no permission to write it)");
      std::string error;
      // WAL with NORMAL sync keeps every commit across a kill of the program without a sync per
      // event.
      const int rc = Retrying(
          [&] {
            error.clear();
            int r = Failed(db_, Exec("PRAGMA journal_mode=WAL"), error);
            if (r == SQLITE_OK) r = Failed(db_, Exec("PRAGMA synchronous=NORMAL"), error);
            // AUTOINCREMENT keeps SQLite from giving a deleted row's id to a later event. A Delete
            // with ids from an earlier Peek thus cannot hit a newer event, even if the rows were
            // cleared or trimmed in between.
            if (r == SQLITE_OK)
              r = Failed(db_,
                         Exec("CREATE TABLE IF NOT EXISTS events(id INTEGER PRIMARY KEY "
                              "AUTOINCREMENT, service TEXT NOT NULL, body TEXT NOT NULL)"),
                         error);
            if (r == SQLITE_OK)
              r = Failed(db_,
                         Exec("CREATE TABLE IF NOT EXISTS state(key TEXT PRIMARY KEY, value TEXT "
                              "NOT NULL)"),
                         error);
            return r;
          },
          kOpenPatience);
      if (rc != SQLITE_OK) throw std::runtime_error(Message(rc) + " (" + error + ")");
    }
    LoadState();
  } catch (...) {
    // The destructor does not run for an object whose constructor throws, so the connection is
    // closed here.
    sqlite3_close(db_);
    db_ = nullptr;
    throw;
  }
}

// A file of the same name that some other program made is left as it is.
void Outbox::CheckOurs() {
  std::vector<std::pair<std::string, std::string>> columns;  // table, column
  std::string error;
  const int rc = Retrying(
      [&] {
        columns.clear();
        error.clear();
        Statement s(db_,
                    "SELECT m.name, p.name FROM sqlite_master AS m "
                    "LEFT JOIN pragma_table_info(m.name) AS p WHERE m.type = 'table'");
        if (!s.ok()) return Failed(db_, sqlite3_errcode(db_), error);
        int r = s.Step();
        for (; r == SQLITE_ROW; r = s.Step()) columns.emplace_back(s.Text(0), s.Text(1));
        return Failed(db_, r == SQLITE_DONE ? SQLITE_OK : r, error);
      },
      kOpenPatience);
  if (rc != SQLITE_OK) throw std::runtime_error(Message(rc) + " (" + error + ")");
  // The file may hold fewer of these columns but no others, so a new, empty file passes. The
  // sqlite_sequence table is SQLite's own, made for AUTOINCREMENT.
  const std::set<std::pair<std::string, std::string>> ours = {
      {"events", "id"},   {"events", "service"},       {"events", "body"},        {"state", "key"},
      {"state", "value"}, {"sqlite_sequence", "name"}, {"sqlite_sequence", "seq"}};
  for (const auto& column : columns) {
    if (!ours.contains(column))
      throw std::runtime_error(Where() + "not an analytics outbox (it holds " + column.first +
                               (column.second.empty() ? "" : "." + column.second) +
                               "); it is left untouched");
  }
}

void Outbox::LoadState() {
  std::map<std::string, std::string> values;
  Retrying(
      [&] {
        values.clear();
        Statement s(db_, "SELECT key, value FROM state");
        if (!s.ok()) return SQLITE_OK;  // an outbox opened to read, made before any value
        int r = s.Step();
        for (; r == SQLITE_ROW; r = s.Step()) values[s.Text(0)] = s.Text(1);
        return r == SQLITE_DONE ? SQLITE_OK : r;
      },
      kOpenPatience);
  std::lock_guard lock(queueMutex_);
  state_ = std::move(values);
}

Outbox::~Outbox() {
  if (db_ != nullptr && !readOnly_) {
    std::vector<Op> ops;
    {
      std::lock_guard lock(queueMutex_);
      ops.assign(pending_.begin(), pending_.end());
    }
    if (!ops.empty()) {
      std::string error;
      // This goes around FlushPending, so the pause after a failed write does not apply here, and
      // a busy file is retried for up to kClosePatience.
      const int rc = Retrying(
          [&] {
            error.clear();
            return WriteOps(ops, error);
          },
          kClosePatience);
      if (rc != SQLITE_OK)
        Log(LogLevel::kWarning, "analytics",
            Message(rc) + " (" + error + "); " + std::to_string(ops.size()) +
                " events and values waiting for it are lost");
    }
  }
  sqlite3_close(db_);
}

std::string Outbox::Where() const { return file_ + ": "; }

std::string Outbox::Message(int rc) const {
  switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return Where() + "another program holds the analytics outbox";
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
      return Where() + "the analytics outbox is damaged; move it away to start a new one";
    case SQLITE_READONLY:
    case SQLITE_PERM:
      return Where() + "the analytics outbox is read-only";
    case SQLITE_FULL:
      return Where() + "the disk is full";
    default:
      return Where() + "the analytics outbox cannot be used";
  }
}

template <class Attempt>
int Outbox::Retrying(Attempt&& attempt, milliseconds patience) const {
  // The attempt runs at least once, even when the deadline has already passed, and may run many
  // times, so it must reset whatever it fills. An error other than a busy file is returned at
  // once.
  const auto deadline = Clock::now() + patience;
  for (;;) {
    int rc = SQLITE_OK;
    {
      std::lock_guard lock(mutex_);
      rc = attempt();
      // The rollback happens under the same lock as the attempt, so the next user of the
      // connection does not find a half-done transaction.
      if (rc != SQLITE_OK) Rollback(db_);
    }
    if (!Busy(rc) || Clock::now() >= deadline) return rc;
    std::this_thread::sleep_for(milliseconds(5));
  }
}

int Outbox::Exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); }

// The caller must hold mutex_ and must roll back when the result is not SQLITE_OK, since a failure
// after BEGIN leaves the transaction open. Retrying and FlushPending both do so.
int Outbox::WriteOps(const std::vector<Op>& ops, std::string& error) {
  // IMMEDIATE takes the write lock first: a busy file fails here, before anything changed.
  int rc = Failed(db_, Exec("BEGIN IMMEDIATE"), error);
  bool events = false;
  for (const Op& op : ops) {
    if (rc != SQLITE_OK) break;
    switch (op.kind) {
      case Op::kEvent:
        events = true;
        rc = Run(db_, "INSERT INTO events(service, body) VALUES(?, ?)", {op.a, op.b});
        break;
      case Op::kSetState:
        rc = Run(db_,
                 "INSERT INTO state(key, value) VALUES(?, ?) "
                 "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
                 {op.a, op.b});
        break;
      case Op::kEraseState:
        rc = Run(db_, "DELETE FROM state WHERE key = ?", {op.a});
        break;
    }
    Failed(db_, rc, error);
  }
  // Trims the oldest rows inside the same transaction. With a capacity of 5000 and 5003 rows, the
  // three lowest ids go. The max(0, ...) is essential: SQLite reads a negative LIMIT as no limit,
  // so 10 rows would give -4990 and delete everything.
  if (rc == SQLITE_OK && events)
    rc = Failed(db_,
                Run(db_, ("DELETE FROM events WHERE id IN (SELECT id FROM events ORDER BY id LIMIT "
                          "max(0, (SELECT count(*) FROM events) - " +
                          std::to_string(capacity_) + "))")
                             .c_str()),
                error);
  if (rc == SQLITE_OK) rc = Failed(db_, Exec("COMMIT"), error);
  return rc;
}

uint64_t Outbox::Queue(Op op) {
  std::lock_guard lock(queueMutex_);
  // Numbers grow and ops are appended at the back, so pending_ stays sorted by seq. FlushPending
  // depends on this when it takes the last op's number as the highest.
  op.seq = nextSeq_++;
  if (op.kind == Op::kEvent) {
    const auto waiting = std::count_if(pending_.begin(), pending_.end(),
                                       [](const Op& o) { return o.kind == Op::kEvent; });
    // Memory holds no more than the file would: the oldest waiting event goes first.
    if (static_cast<size_t>(waiting) >= capacity_) {
      const auto oldest = std::find_if(pending_.begin(), pending_.end(),
                                       [](const Op& o) { return o.kind == Op::kEvent; });
      if (oldest != pending_.end()) pending_.erase(oldest);
    }
  } else {
    // A newer value replaces a waiting one.
    std::erase_if(pending_, [&](const Op& o) { return o.kind != Op::kEvent && o.a == op.a; });
    // state_ changes right away, so GetState returns the new value even while the file cannot be
    // written.
    if (op.kind == Op::kSetState)
      state_[op.a] = op.b;
    else
      state_.erase(op.a);
  }
  pending_.push_back(std::move(op));
  return nextSeq_ - 1;
}

size_t Outbox::Flush() { return FlushPending(true); }

size_t Outbox::FlushPending(bool report) {
  if (readOnly_) return 0;
  // The connection is held from taking what waits until it is off the list, so that two flushes
  // (the game's and the sender's) never write the same event twice.
  std::unique_lock connection(mutex_, std::try_to_lock);
  if (!connection.owns_lock()) return 0;  // the sender has it for a moment: the next call writes
  std::vector<Op> ops;
  {
    std::lock_guard lock(queueMutex_);
    // After a failure other than a busy file, calls return here until retryAt_ has passed.
    if (pending_.empty() || Clock::now() < retryAt_) return 0;
    ops.assign(pending_.begin(), pending_.end());
  }
  std::string error;
  // The queue is not locked during the write, so other calls can add ops meanwhile without waiting
  // for the disk.
  const int rc = WriteOps(ops, error);
  if (rc != SQLITE_OK) Rollback(db_);

  std::string message;
  {
    std::lock_guard lock(queueMutex_);
    if (rc == SQLITE_OK) {
      // Ops queued during the write have higher numbers and stay. If 7 to 9 were written and 10
      // arrived meanwhile, 10 remains. The same goes for a newer value that replaced one being
      // written.
      const uint64_t last = ops.back().seq;
      std::erase_if(pending_, [&](const Op& o) { return o.seq <= last; });
      lastError_.clear();
      reported_.clear();
      return ops.size();
    }
    lastError_ = Message(rc) + " (" + error + "); " + std::to_string(pending_.size()) +
                 " events and values wait in memory";
    // A busy file gets the zero time point, so the next call tries again at once.
    retryAt_ = Busy(rc) ? Clock::time_point{} : Clock::now() + kFailedRetry;
    const std::string problem = Message(rc);
    // A flush that does not report leaves reported_ alone, so the next failing flush that does
    // report still logs the problem. Success clears reported_, and the same problem is then logged
    // again if it returns.
    if (report && problem != reported_) {
      reported_ = problem;
      message = problem + " (" + error + "); events wait in memory until it can be written";
    }
  }
  // The connection is released before logging, so that the sender need not wait for the log.
  connection.unlock();
  if (!message.empty()) Log(LogLevel::kWarning, "analytics", message);
  return 0;
}

bool Outbox::Written(uint64_t seq) const {
  std::lock_guard lock(queueMutex_);
  // A flush removes ops after the commit, so a number still in the queue has not been confirmed as
  // written. It does not matter which thread's flush wrote it.
  return std::none_of(pending_.begin(), pending_.end(), [&](const Op& o) { return o.seq == seq; });
}

bool Outbox::Store(const std::string& service, const std::string& body) {
  if (readOnly_) return false;
  const uint64_t seq = Queue({Op::kEvent, service, body});
  FlushPending(true);
  return Written(seq);
}

size_t Outbox::Waiting() const {
  std::lock_guard lock(queueMutex_);
  return pending_.size();
}

std::vector<OutboxEvent> Outbox::Peek(const std::string& service, size_t limit) {
  FlushPending(false);
  std::vector<OutboxEvent> out;
  Retrying(
      [&] {
        // A retry reads from the beginning, so rows from the interrupted try must go or they would
        // appear twice.
        out.clear();
        // Ids grow with each insert, so ordering by id gives the order of writing. The rows stay
        // in place, and a second Peek returns them again until Delete is called.
        Statement select(db_, "SELECT id, body FROM events WHERE service = ? ORDER BY id LIMIT ?");
        if (!select.ok()) return sqlite3_errcode(db_);
        select.Bind(1, service);
        select.Bind(2, static_cast<int64_t>(limit));
        int r = select.Step();
        for (; r == SQLITE_ROW; r = select.Step())
          out.push_back({sqlite3_column_int64(select.get(), 0), service, select.Text(1)});
        return r == SQLITE_DONE ? SQLITE_OK : r;
      },
      kSenderPatience);
  return out;
}

// Deletes all the ids in one transaction or none of them. An id that is no longer in the table
// matches no row and is not an error.
bool Outbox::Delete(const std::vector<int64_t>& ids) {
  if (readOnly_) return false;
  std::string error;
  const int rc = Retrying(
      [&] {
        error.clear();
        int r = Failed(db_, Exec("BEGIN IMMEDIATE"), error);
        Statement remove(db_, "DELETE FROM events WHERE id = ?");
        if (r == SQLITE_OK && !remove.ok()) r = Failed(db_, sqlite3_errcode(db_), error);
        for (const int64_t id : ids) {
          if (r != SQLITE_OK) break;
          // A statement that has been stepped must be reset before it can take a new value, which
          // lets one prepared statement serve every id.
          sqlite3_reset(remove.get());
          remove.Bind(1, id);
          r = remove.Step();
          r = Failed(db_, r == SQLITE_DONE ? SQLITE_OK : r, error);
        }
        if (r == SQLITE_OK) r = Failed(db_, Exec("COMMIT"), error);
        return r;
      },
      kSenderPatience);
  if (rc == SQLITE_OK) return true;
  std::lock_guard lock(queueMutex_);
  lastError_ = Message(rc) + " (" + error + ")";
  return false;
}

size_t Outbox::Count(const std::string& service) const { return CountOf(&service); }

size_t Outbox::Count() const { return CountOf(nullptr); }

size_t Outbox::CountOf(const std::string* service) const {
  int64_t stored = 0;
  Retrying(
      [&] {
        Statement count(db_, service != nullptr ? "SELECT count(*) FROM events WHERE service = ?"
                                                : "SELECT count(*) FROM events");
        if (!count.ok()) return SQLITE_OK;  // an outbox opened to read, made before any event
        if (service != nullptr) count.Bind(1, *service);
        const int r = count.Step();
        stored = r == SQLITE_ROW ? sqlite3_column_int64(count.get(), 0) : 0;
        return r == SQLITE_ROW ? SQLITE_OK : r;
      },
      kSenderPatience);
  std::lock_guard lock(queueMutex_);
  // Waiting values are left out here, whereas Waiting() includes them.
  return static_cast<size_t>(stored) +
         static_cast<size_t>(std::count_if(pending_.begin(), pending_.end(), [&](const Op& o) {
           return o.kind == Op::kEvent && (service == nullptr || o.a == *service);
         }));
}

bool Outbox::Clear() {
  if (readOnly_) return false;
  {
    std::lock_guard lock(queueMutex_);
    // The queue is emptied before the table. A flush already under way holds the connection, so
    // the DELETE below runs after its commit and removes those rows too. In the other order, a
    // flush in between could store events that should be gone. Waiting values are kept.
    std::erase_if(pending_, [](const Op& o) { return o.kind == Op::kEvent; });
  }
  std::string error;
  const int rc = Retrying(
      [&] {
        error.clear();
        return Failed(db_, Exec("DELETE FROM events"), error);
      },
      kSenderPatience);
  if (rc == SQLITE_OK) return true;
  std::lock_guard lock(queueMutex_);
  lastError_ = Message(rc) + " (" + error + ")";
  return false;
}

std::optional<std::string> Outbox::GetState(const std::string& key) const {
  std::lock_guard lock(queueMutex_);
  const auto it = state_.find(key);
  if (it == state_.end()) return std::nullopt;
  return it->second;
}

bool Outbox::SetState(const std::string& key, const std::string& value) {
  if (readOnly_) return false;
  const uint64_t seq = Queue({Op::kSetState, key, value});
  // This flush writes everything that waits, events included, not just this value.
  FlushPending(false);
  return Written(seq);
}

bool Outbox::EraseState(const std::string& key) {
  if (readOnly_) return false;
  const uint64_t seq = Queue({Op::kEraseState, key, {}});
  FlushPending(false);
  return Written(seq);
}

std::string Outbox::LastError() const {
  std::lock_guard lock(queueMutex_);
  return lastError_;
}

std::string Outbox::Unwritable(const std::filesystem::path& dataDir) {
  const std::filesystem::path file = FilePath(dataDir);
  // The folder matters even when the file itself is writable, because in WAL mode SQLite creates
  // its -wal and -shm files beside the database. A missing file is no problem, as it can be
  // created in a writable folder.
  if (::access(dataDir.c_str(), W_OK) != 0)
    return dataDir.string() + ": the data folder is read-only; analytics events are not kept";
  std::error_code ec;
  if (std::filesystem::exists(file, ec) && ::access(file.c_str(), W_OK) != 0)
    return file.string() + ": the analytics outbox is read-only; events are not kept";
  return {};
}

}  // namespace delve::engine
