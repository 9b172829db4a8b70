#pragma once
// The durable queue of analytics events waiting to be sent, shared by every service: a SQLite file
// in the data folder (or memory when there is none). Rows are deleted only after a collector
// accepted them. Beyond `capacity` events the oldest go first. Safe to use from the game's thread
// and the sender's thread.
//
// The game's calls (Store, SetState, EraseState, GetState) never wait: an event is committed to the
// file before Store returns whenever the file is free, and otherwise waits in memory (as many as
// `capacity`) until Flush, called every frame, finds the file free again. While another program
// holds the file, or it cannot be written, LastError says why and the problem is logged once.
// The sender's calls (Peek, Delete, Count, Clear) wait a little for a busy file, never holding
// the connection while they wait.
#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace delve::engine {

struct OutboxEvent {
  int64_t id = 0;
  std::string service;
  std::string body;
};

class Outbox {
 public:
  static constexpr size_t kDefaultCapacity = 5000;
  static std::filesystem::path FilePath(const std::filesystem::path& dataDir);

  // `dataDir` absent: in memory. Throws std::runtime_error naming the file and what is wrong when
  // it cannot be opened, is damaged, or is some other program's database (left untouched).
  explicit Outbox(const std::optional<std::filesystem::path>& dataDir,
                  size_t capacity = kDefaultCapacity);
  // An existing outbox opened to look at, changing nothing in it (the status command). Throws as
  // above, also when there is no outbox file.
  struct ReadOnly {};
  Outbox(const std::filesystem::path& dataDir, ReadOnly);
  ~Outbox();
  Outbox(const Outbox&) = delete;
  Outbox& operator=(const Outbox&) = delete;

  // Never waits. True when the event is in the file on return; false when it waits in memory for
  // the file (LastError says why).
  bool Store(const std::string& service, const std::string& body);
  // Writes what waits in memory if the file is free now, without waiting for it. Returns how many
  // waiting events and values went to the file.
  size_t Flush();
  // Events and values still waiting in memory for the file.
  size_t Waiting() const;

  // The oldest events of `service` in the file; what waits in memory goes to the file first
  // (when it is free), so that nothing is passed over.
  std::vector<OutboxEvent> Peek(const std::string& service, size_t limit);
  bool Delete(const std::vector<int64_t>& ids);
  // Events kept, in the file and waiting for it.
  size_t Count(const std::string& service) const;
  size_t Count() const;
  bool Clear();

  // Small durable values of the clients (install id, session count, attempts, delivery status).
  // Read from memory; written like events.
  std::optional<std::string> GetState(const std::string& key) const;
  bool SetState(const std::string& key, const std::string& value);
  bool EraseState(const std::string& key);

  std::string LastError() const;
  // Why the game could not write the outbox in `dataDir` (a read-only folder or file), or empty.
  static std::string Unwritable(const std::filesystem::path& dataDir);
  size_t capacity() const { return capacity_; }

 private:
  struct Op {
    enum Kind { kEvent, kSetState, kEraseState } kind;
    std::string a;  // service or key
    std::string b;  // body or value
    uint64_t seq = 0;
  };

  void Open(int flags, bool create);
  size_t CountOf(const std::string* service) const;  // every service's when null
  void CheckOurs();
  void LoadState();
  // Runs `attempt` (one statement or transaction under the connection's lock) until it no longer
  // finds the file busy or `patience` is spent, waiting with the lock released.
  template <class Attempt>
  int Retrying(Attempt&& attempt, std::chrono::milliseconds patience) const;
  int Exec(const char* sql);
  // Writes `ops` in one transaction; `error` gets SQLite's message when it fails.
  int WriteOps(const std::vector<Op>& ops, std::string& error);
  // Returns the op's place in the order of writes.
  uint64_t Queue(Op op);
  // `report`: log a new problem (the game's thread only: logging is not for other threads).
  size_t FlushPending(bool report);
  bool Written(uint64_t seq) const;
  std::string Where() const;
  std::string Message(int code) const;

  // The connection; held for one statement or transaction, never while waiting.
  mutable std::mutex mutex_;
  sqlite3* db_ = nullptr;
  std::string file_;
  size_t capacity_;
  bool readOnly_ = false;

  // What the game's calls see: the values and what waits for the file. Taken after mutex_ where
  // both are held.
  mutable std::mutex queueMutex_;
  std::map<std::string, std::string> state_;
  std::deque<Op> pending_;
  uint64_t nextSeq_ = 1;
  std::string lastError_;
  std::string reported_;  // the problem last logged, so that each is logged once
  std::chrono::steady_clock::time_point retryAt_{};
};

}  // namespace delve::engine
