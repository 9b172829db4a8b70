#pragma once
#include "engine/assets/ComponentRegistry.h"

namespace delve::game {

// Monsters, their animation events, and the player's hearts and fight mode.
void RegisterCombatComponents(engine::ComponentRegistry& registry);

}  // namespace delve::game
