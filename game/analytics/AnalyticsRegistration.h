/*
 * Declares the one call that registers the analytics components and connects the level events.
 */
#pragma once
#include "engine/assets/ComponentRegistry.h"

namespace delve::game {

void RegisterAnalyticsComponents(engine::ComponentRegistry& registry);

}  // namespace delve::game
