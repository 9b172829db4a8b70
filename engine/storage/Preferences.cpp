#include "engine/storage/Preferences.h"

#include <utility>

#include "engine/storage/MemoryPreferenceStore.h"

namespace delve::engine {

PreferenceStore& Preferences::Get() { return *Current(); }

void Preferences::Use(std::shared_ptr<PreferenceStore> store) {
  Current() = store ? std::move(store) : std::make_shared<MemoryPreferenceStore>();
}

std::shared_ptr<PreferenceStore>& Preferences::Current() {
  static std::shared_ptr<PreferenceStore> current = std::make_shared<MemoryPreferenceStore>();
  return current;
}

}  // namespace delve::engine
