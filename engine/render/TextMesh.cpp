/*
 * Keeps the component registered with the RenderSystem while enabled; OnDisable tolerates the
 * system being gone already.
 */
#include "engine/render/TextMesh.h"

#include "engine/core/World.h"
#include "engine/render/RenderSystem.h"

namespace delve::engine {

void TextMesh::OnEnable() { world().Get<RenderSystem>().Register(this); }

void TextMesh::OnDisable() {
  if (auto* system = world().Find<RenderSystem>()) system->Unregister(this);
}

}  // namespace delve::engine
