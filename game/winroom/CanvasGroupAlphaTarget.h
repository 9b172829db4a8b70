#pragma once
// Lets animation curves and tweens of alpha reach the CanvasGroup on the same object: the clip
// player writes an alpha curve to the object's first alpha target, and the UI's group has none of
// its own. Put this component before any other alpha target of the object.
#include "engine/core/Component.h"
#include "engine/tween/TweenAlpha.h"

namespace delve::game {

class CanvasGroupAlphaTarget : public engine::Component, public engine::IAlphaTarget {
 public:
  // 0 when the object has no CanvasGroup (nothing to fade).
  float GetAlpha() const override;
  void SetAlpha(float alpha) override;
};

}  // namespace delve::game
