/*
 * Holds what stores share: an empty notice, static so the returned reference stays valid, and key
 * lists such as "a", "b" for messages.
 */
#include "engine/storage/PreferenceStore.h"

namespace delve::engine {

const std::string& PreferenceStore::OpeningNotice() const {
  static const std::string kNone;
  return kNone;
}

std::string PreferenceStore::DescribeKeys(const Entries& sets) {
  std::string keys;
  for (const auto& [key, value] : sets) {
    if (!keys.empty()) keys += ", ";
    keys += '"' + key + '"';
  }
  return keys.empty() ? "(no keys)" : keys;
}

}  // namespace delve::engine
