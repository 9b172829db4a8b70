#pragma once
#include "engine/assets/ComponentRegistry.h"

namespace delve::game {

// The tuning asset, its rows and the upgrade kinds.
void RegisterCoreTypes(engine::ComponentRegistry& registry);

}  // namespace delve::game
