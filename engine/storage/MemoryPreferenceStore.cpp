/*
 * Keeps the values in a sorted map and sends every write past ConsumeFailure before the map is
 * touched. A refused write therefore leaves reads as they were and changes only the error text and
 * the failure state. SetInt goes through Commit, so it uses up one injected failure, not two.
 */
#include "engine/storage/MemoryPreferenceStore.h"

#include "engine/core/Log.h"

namespace delve::engine {

int MemoryPreferenceStore::GetInt(std::string_view key, int default_value) const {
  auto it = values_.find(key);
  return it == values_.end() ? default_value : it->second;
}

bool MemoryPreferenceStore::HasKey(std::string_view key) const {
  return values_.find(key) != values_.end();
}

bool MemoryPreferenceStore::SetInt(std::string_view key, int value) {
  return Commit({{std::string(key), value}});
}

bool MemoryPreferenceStore::DeleteAll() {
  if (ConsumeFailure("cannot delete all preferences")) return false;
  values_.clear();
  return true;
}

PreferenceStore::Entries MemoryPreferenceStore::List() const {
  return Entries(values_.begin(), values_.end());
}

bool MemoryPreferenceStore::Commit(const Entries& sets) {
  if (ConsumeFailure("cannot save " + DescribeKeys(sets))) return false;
  for (const auto& [key, value] : sets) values_[key] = value;
  return true;
}

const std::string& MemoryPreferenceStore::LastError() const { return last_error_; }

void MemoryPreferenceStore::FailNextWrites(int count, std::string reason) {
  failures_left_ = count;
  failure_reason_ = std::move(reason);
}

// Sets the flag on success too, so the first write after the injected failures clears it, while
// LastError keeps its old text. With a count of 2, two writes fail and the third goes through.
bool MemoryPreferenceStore::ConsumeFailure(const std::string& what) {
  last_write_failed_ = failures_left_ > 0;
  if (failures_left_ <= 0) return false;
  --failures_left_;
  last_error_ = "preferences (in memory): " + what + ": " + failure_reason_;
  Log(LogLevel::kError, "preferences", "in memory: " + what + ": " + failure_reason_);
  return true;
}

}  // namespace delve::engine
