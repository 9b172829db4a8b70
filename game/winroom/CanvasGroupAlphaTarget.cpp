/*
 * Passes alpha to and from the CanvasGroup beside it, looked up on every call, so no pointer to it
 * can go stale.
 */
#include "game/winroom/CanvasGroupAlphaTarget.h"

#include "engine/core/GameObject.h"
#include "engine/ui/CanvasGroup.h"

namespace delve::game {

float CanvasGroupAlphaTarget::GetAlpha() const {
  const auto* group = GetComponent<engine::CanvasGroup>();
  return group != nullptr ? group->alpha : 0.0f;
}

void CanvasGroupAlphaTarget::SetAlpha(float alpha) {
  if (auto* group = GetComponent<engine::CanvasGroup>()) group->alpha = alpha;
}

}  // namespace delve::game
