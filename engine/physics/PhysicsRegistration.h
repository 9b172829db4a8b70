#pragma once

namespace delve::engine {

class ComponentRegistry;

// Registers the physics components and their editor fields (named after their members).
void RegisterPhysicsComponents(ComponentRegistry& registry);

}  // namespace delve::engine
