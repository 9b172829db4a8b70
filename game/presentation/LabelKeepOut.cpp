/*
 * Sends this element's screen rectangle to the renderer on each late update under an id of its
 * own, and withdraws it by the same id when disabled.
 */
#include "game/presentation/LabelKeepOut.h"

#include "engine/core/Check.h"
#include "engine/core/World.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/RectTransform.h"

namespace delve::game {

namespace {
int nextId = 1000;
}

void LabelKeepOut::LateUpdate() {
  engine::RenderSystem* render = world().Find<engine::RenderSystem>();
  const engine::RectTransform* rect = GetComponent<engine::RectTransform>();
  if (!DELVE_CHECK(rect != nullptr,
                   "LabelKeepOut on " + gameObject().name() + " needs a RectTransform"))
    return;
  if (render == nullptr) return;
  // Zero means no id yet, in which case OnDisable has nothing to clear. Once taken, the id is kept
  // through later disabling and enabling.
  if (id_ == 0) id_ = ++nextId;
  render->SetLabelKeepOut(id_, rect->ScreenRect());
}

void LabelKeepOut::OnDisable() {
  if (engine::RenderSystem* render = world().Find<engine::RenderSystem>(); render && id_ != 0)
    render->ClearLabelKeepOut(id_);
}

}  // namespace delve::game
