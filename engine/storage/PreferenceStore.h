#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace delve::engine {

// Integer values under string keys, the game's whole saved progress. Every write reaches the
// backing medium before it returns true; a failed write changes nothing, not even the values that
// reads return, and is reported on the store's log stream.
class PreferenceStore {
 public:
  using Entries = std::vector<std::pair<std::string, int>>;
  // What is wrong with `value` under `key` (empty when it may be stored). Applied to every value
  // read from disk and to every write, so a value no write could have made is never used.
  using ValueCheck = std::function<std::string(std::string_view key, int value)>;

  virtual ~PreferenceStore() = default;

  virtual int GetInt(std::string_view key, int default_value = 0) const = 0;
  virtual bool HasKey(std::string_view key) const = 0;
  virtual bool SetInt(std::string_view key, int value) = 0;
  virtual bool DeleteAll() = 0;
  // Sorted by key.
  virtual Entries List() const = 0;
  // Writes every entry or none (a purchase spends gems and raises a level together). A key given
  // twice keeps its last value.
  virtual bool Commit(const Entries& sets) = 0;
  // Why the last failed write failed; empty when no write has failed yet.
  virtual const std::string& LastError() const = 0;
  // The most recent write failed (and nothing since succeeded): what the player sees is not saved.
  virtual bool LastWriteFailed() const = 0;
  // When the saved progress found at start-up was damaged: one short line for the player saying
  // where it was kept; empty when there is nothing to tell.
  virtual const std::string& OpeningNotice() const;

 protected:
  // The keys of a batch joined for error messages.
  static std::string DescribeKeys(const Entries& sets);
};

}  // namespace delve::engine
