#pragma once
#include "engine/assets/ComponentRegistry.h"

namespace delve::game {

// Doors, the fade and its events, the win room's entrance and artifact display.
void RegisterWinRoomComponents(engine::ComponentRegistry& registry);

}  // namespace delve::game
