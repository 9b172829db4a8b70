#pragma once

#include <memory>

#include "engine/core/Subsystem.h"
#include "engine/storage/PreferenceStore.h"

namespace delve::engine {

// The store that a world's game code reads and writes. Starts as an empty in-memory store, so
// nothing touches the disk until the program installs the real one; each world has its own.
class Preferences : public Subsystem {
 public:
  explicit Preferences(World& world);

  PreferenceStore& store() const { return *store_; }
  // Installs `store`; nullptr goes back to a fresh in-memory store.
  void Use(std::shared_ptr<PreferenceStore> store);

  // The store of `world` (world.Get<Preferences>().store()).
  static PreferenceStore& Of(World& world);

 private:
  std::shared_ptr<PreferenceStore> store_;
};

}  // namespace delve::engine
