#pragma once
#include "engine/assets/ComponentRegistry.h"

namespace delve::game {

// LevelManager (with the record LevelRef), NavMeshBakeOnStart and PlayerStartPoint, after the
// mine's components, which every level holds.
void RegisterLevelComponents(engine::ComponentRegistry& registry);

}  // namespace delve::game
