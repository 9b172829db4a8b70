#pragma once
#include "engine/assets/ComponentRegistry.h"

namespace delve::game {

// LevelParameters, MineralManager, LevelManager, NavMeshBakeOnStart and the records
// MaterialDurability and LevelRef. Also registers NavMeshSurface (field layerMask) and the
// ForceMode enumeration when the engine has not registered them.
void RegisterLevelComponents(engine::ComponentRegistry& registry);

}  // namespace delve::game
