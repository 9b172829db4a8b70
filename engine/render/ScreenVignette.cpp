/*
 * While enabled, keeps one full-screen pass registered with the RenderSystem; the pass callback
 * copies the public fields into the material when called, so later edits take effect without
 * re-enabling.
 */
#include "engine/render/ScreenVignette.h"

#include "engine/core/World.h"
#include "engine/render/RenderSystem.h"

namespace delve::engine {

void ScreenVignette::OnEnable() {
  if (pass_ != 0) return;
  pass_ = world().Get<RenderSystem>().AddFullScreenPass([this]() -> const Material* {
    material_.SetFloat("_Strength", strength);
    material_.SetColor("_TopColor", topColor);
    return &material_;
  });
}

void ScreenVignette::OnDisable() {
  if (pass_ == 0) return;
  if (auto* render = world().Find<RenderSystem>()) render->RemoveFullScreenPass(pass_);
  pass_ = 0;
}

}  // namespace delve::engine
