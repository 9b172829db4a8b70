#pragma once
// The durable queue of analytics events waiting to be sent, shared by every service: a SQLite file
// in the data folder (or memory when there is none). An event counts as logged only once its row is
// committed, so it survives a kill; rows are deleted only after a collector accepted them. Beyond
// `capacity` rows the oldest go first. Safe to use from the game's thread and the sender's thread;
// each call holds the lock for one short statement, never across network work.
#include <cstdint>
#include <filesystem>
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

  // `dataDir` absent: in memory. Throws std::runtime_error naming the file when it cannot be
  // opened.
  explicit Outbox(const std::optional<std::filesystem::path>& dataDir,
                  size_t capacity = kDefaultCapacity);
  ~Outbox();
  Outbox(const Outbox&) = delete;
  Outbox& operator=(const Outbox&) = delete;

  // False when the row could not be written (the event is then lost, and says so in LastError).
  bool Store(const std::string& service, const std::string& body);
  std::vector<OutboxEvent> Peek(const std::string& service, size_t limit) const;
  bool Delete(const std::vector<int64_t>& ids);
  size_t Count(const std::string& service) const;
  size_t Count() const;
  bool Clear();

  // Small durable values of the clients (install id, session count, attempts, delivery status).
  std::optional<std::string> GetState(const std::string& key) const;
  bool SetState(const std::string& key, const std::string& value);
  bool EraseState(const std::string& key);

  std::string LastError() const;
  size_t capacity() const { return capacity_; }

 private:
  bool Exec(const char* sql);
  std::string Where() const;

  mutable std::mutex mutex_;
  sqlite3* db_ = nullptr;
  std::string file_;
  size_t capacity_;
  std::string lastError_;
};

}  // namespace delve::engine
