#pragma once
#include "engine/assets/ComponentRegistry.h"

namespace delve::game {

// LevelParameters, MineralManager, the shatter and damage-mark components and the record
// MaterialDurability. Also registers NavMeshSurface (field layerMask) and the ForceMode enumeration
// when the engine has not registered them.
void RegisterMineComponents(engine::ComponentRegistry& registry);

}  // namespace delve::game
