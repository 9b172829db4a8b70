#include "app/Registration.h"

#include "engine/assets/ComponentRegistry.h"
#include "game/core/CoreRegistration.h"

namespace delve::app {

void RegisterAllTypes() {
  static bool done = false;
  if (done) return;
  done = true;
  engine::ComponentRegistry& registry = engine::ComponentRegistry::Global();
  game::RegisterCoreTypes(registry);
}

}  // namespace delve::app
