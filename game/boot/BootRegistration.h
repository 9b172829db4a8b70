#pragma once
#include "engine/assets/ComponentRegistry.h"

namespace delve::game {

// LoadingScene (with the record SceneReference), GameController and FPSCapper.
void RegisterBootComponents(engine::ComponentRegistry& registry);

}  // namespace delve::game
