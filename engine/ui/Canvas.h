#pragma once
// The root of a screen-space UI. Its elements are laid out in reference pixels of a portrait
// 1080x1920 screen and scaled to the real screen by
//   scale = 2 ^ lerp(log2(screenW / refW), log2(screenH / refH), matchWidthOrHeight).
// The default match of 0 (width) keeps the layout's width on every portrait phone, whose
// screens differ mostly in height: nothing is cut off at the sides, and anchored elements keep
// to their edges. Elements are drawn in hierarchy order (later siblings on top); canvases by
// sortingOrder (higher on top), then in the order they were enabled. With `fitInside` the scale
// never exceeds what fits the whole reference screen, so a landscape window shows the portrait
// layout smaller instead of overflowing its height. With `matchShortSide` the scale is the
// screen's short side over the reference's short side, whichever way the screen is turned: a
// landscape window then lays the same elements out over a wide reference screen (1920x1080) at
// the size they have on a phone held upright. A canvas under another canvas is a plain part of
// the outer one.
#include "engine/core/Component.h"
#include "engine/math/MathUtil.h"
#include "engine/ui/RectTransform.h"

namespace delve::engine {

class Canvas : public Component {
 public:
  Vec2 referenceResolution{1080, 1920};
  float matchWidthOrHeight = 0.0f;
  bool fitInside = false;
  bool matchShortSide = false;
  int sortingOrder = 0;

  float ScaleFactor(Vec2 screenSize) const;
  // With Input's screen size.
  float scaleFactor() const;
  bool IsRootCanvas() const;
  // The whole screen, in reference pixels.
  UiFrame RootFrame() const;

  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace delve::engine
