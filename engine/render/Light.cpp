/*
 * Lights add themselves to the world's RenderSystem when enabled and leave it when disabled, if it
 * can still be found then.
 */
#include "engine/render/Light.h"

#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/render/RenderSystem.h"

namespace delve::engine {

Vec3 Light::direction() const { return transform().forward(); }

void Light::OnEnable() { world().Get<RenderSystem>().Register(this); }

void Light::OnDisable() {
  if (auto* system = world().Find<RenderSystem>()) system->Unregister(this);
}

}  // namespace delve::engine
