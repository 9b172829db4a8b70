#pragma once
#include "engine/assets/ComponentRegistry.h"

namespace delve::game {

// PickAxeReflection, PlayerThrowingPickaxeManager (with EPickaxeState), PlayerAnimationEvents
// and ButtonBackToHandInvoker.
void RegisterPickaxesComponents(engine::ComponentRegistry& registry);

}  // namespace delve::game
