#pragma once

#include <memory>

#include "engine/storage/PreferenceStore.h"

namespace delve::engine {

// The store that game code reads and writes. Starts as an empty in-memory store, so nothing
// touches the disk until the program installs the real one.
class Preferences {
 public:
  static PreferenceStore& Get();
  // Installs `store`; nullptr goes back to a fresh in-memory store.
  static void Use(std::shared_ptr<PreferenceStore> store);

 private:
  static std::shared_ptr<PreferenceStore>& Current();
};

}  // namespace delve::engine
