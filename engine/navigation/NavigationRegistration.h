/*
 * Declares the hook that registers the navigation components with a ComponentRegistry.
 */
#pragma once
#include "engine/assets/ComponentRegistry.h"

namespace delve::engine {

void RegisterNavigationComponents(ComponentRegistry& registry);

}  // namespace delve::engine
