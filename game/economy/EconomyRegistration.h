#pragma once
#include "engine/assets/ComponentRegistry.h"

namespace delve::game {

// The wallet, gem gravity, parabola flights, upgrade pads, the purchase burst and the levels.
void RegisterEconomyComponents(engine::ComponentRegistry& registry);

}  // namespace delve::game
