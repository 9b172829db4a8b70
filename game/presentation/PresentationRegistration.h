#pragma once
#include "engine/assets/ComponentRegistry.h"

namespace delve::game {

// The win-room and presentation components (so far CameraXZMaxPosition).
void RegisterPresentationComponents(engine::ComponentRegistry& registry);

}  // namespace delve::game
