#pragma once

namespace delve::engine {

class ComponentRegistry;

// ParticleSystem (with its records and enumerations) and TrailRenderer.
void RegisterParticleComponents(ComponentRegistry& registry);

}  // namespace delve::engine
