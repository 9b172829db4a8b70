#pragma once
#include "engine/assets/ComponentRegistry.h"

namespace delve::game {

// JoystickInput, JoystickHubBridge, ShootButtonController and PlayerMovementManager.
void RegisterPlayerComponents(engine::ComponentRegistry& registry);

}  // namespace delve::game
