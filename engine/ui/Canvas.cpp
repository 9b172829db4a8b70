/*
 * Works out a canvas's scale and its frame in reference pixels, and enters the canvas in the
 * UiSystem while it is enabled.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/ui/UiSystem.h"

namespace delve::engine {

float Canvas::ScaleFactor(Vec2 screenSize) const {
  if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || screenSize.x <= 0 ||
      screenSize.y <= 0)
    return 1.0f;
  // Returns before the match and fitInside are looked at, so neither has an effect in this mode.
  if (matchShortSide)
    return std::min(screenSize.x, screenSize.y) /
           std::min(referenceResolution.x, referenceResolution.y);
  const float logW = std::log2(screenSize.x / referenceResolution.x);
  const float logH = std::log2(screenSize.y / referenceResolution.y);
  const float scale = std::exp2(logW + (logH - logW) * matchWidthOrHeight);
  // A 1920x1080 window with reference 1080x1920 and match 0 gives 1.78 by width; fitInside lowers
  // it to the height's 0.5625.
  return fitInside ? std::min(scale, std::exp2(std::min(logW, logH))) : scale;
}

float Canvas::scaleFactor() const { return ScaleFactor(world().Get<Input>().screenSize()); }

bool Canvas::IsRootCanvas() const {
  for (const Transform* t = transform().parent(); t != nullptr; t = t->parent()) {
    if (t->gameObject().GetComponent<Canvas>() != nullptr) return false;
  }
  return true;
}

UiFrame Canvas::RootFrame() const {
  const Vec2 screen = world().Get<Input>().screenSize();
  const float s = ScaleFactor(screen);
  UiFrame frame;
  // ScaleFactor falls back to 1 for empty sizes, so s is not zero. A 1440x2560 screen at scale
  // 1.33 gives a 1080x1920 frame.
  frame.rect = {0, 0, screen.x / s, screen.y / s};
  frame.scale = {s, s};
  return frame;
}

void Canvas::OnEnable() { world().Get<UiSystem>().Register(this); }

void Canvas::OnDisable() {
  if (UiSystem* ui = world().Find<UiSystem>()) ui->Unregister(this);
}

}  // namespace delve::engine
