/*
 * Keeps store_ non-null from construction on, with an in-memory store wherever no other is given,
 * so store() can dereference it unchecked.
 */
#include "engine/storage/Preferences.h"

#include <utility>

#include "engine/core/World.h"
#include "engine/storage/MemoryPreferenceStore.h"

namespace delve::engine {

Preferences::Preferences(World& world)
    : Subsystem(world), store_(std::make_shared<MemoryPreferenceStore>()) {}

// References taken earlier still mean the old store, which is destroyed here unless something else
// shares it.
void Preferences::Use(std::shared_ptr<PreferenceStore> store) {
  store_ = store ? std::move(store) : std::make_shared<MemoryPreferenceStore>();
}

PreferenceStore& Preferences::Of(World& world) { return world.Get<Preferences>().store(); }

}  // namespace delve::engine
