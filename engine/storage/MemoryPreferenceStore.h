#pragma once

#include <functional>
#include <map>
#include <string>

#include "engine/storage/PreferenceStore.h"

namespace delve::engine {

// A store that lives only in memory: the default for tests, so they never touch the user's data.
class MemoryPreferenceStore : public PreferenceStore {
 public:
  // Injected failures are reported through Log ("preferences") as well as LastError().
  MemoryPreferenceStore() = default;

  int GetInt(std::string_view key, int default_value = 0) const override;
  bool HasKey(std::string_view key) const override;
  bool SetInt(std::string_view key, int value) override;
  bool DeleteAll() override;
  Entries List() const override;
  bool Commit(const Entries& sets) override;
  const std::string& LastError() const override;
  bool LastWriteFailed() const override { return last_write_failed_; }

  // The next `count` writes (SetInt, Commit or DeleteAll) fail as a full disk would, so callers'
  // failure paths can be tested.
  void FailNextWrites(int count = 1, std::string reason = "injected write failure");

 private:
  bool ConsumeFailure(const std::string& what);

  std::map<std::string, int, std::less<>> values_;
  std::string last_error_;
  bool last_write_failed_ = false;
  int failures_left_ = 0;
  std::string failure_reason_;
};

}  // namespace delve::engine
