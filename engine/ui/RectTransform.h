#pragma once
// Placement of a UI element inside its parent's rectangle, in the canvas's reference pixels:
// the anchors are fractions of the parent rectangle, the pivot a fraction of the element's own.
// With both anchors equal the element has size sizeDelta and its pivot sits anchoredPosition away
// from the anchor point; with anchors apart the element stretches, and sizeDelta is what it has
// beyond the anchored span. The transform's local scale (x, y) scales the element and its children
// about the pivot; its local position and rotation are not used by the UI.
#include "engine/core/Component.h"
#include "engine/math/MathUtil.h"
#include "engine/render/Painter2D.h"

namespace delve::engine {

class GameObject;

// A rectangle in some element's own units and the mapping of those units to screen pixels.
struct UiFrame {
  Rect rect;
  Vec2 scale{1, 1};
  Vec2 offset{0, 0};
  Vec2 ToScreen(Vec2 p) const { return offset + scale * p; }
  Rect ScreenRect() const {
    const Vec2 lo = ToScreen({rect.x, rect.y});
    return {lo.x, lo.y, rect.width * scale.x, rect.height * scale.y};
  }
};

class RectTransform : public Component {
 public:
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 anchoredPosition{0, 0};
  Vec2 sizeDelta{100, 100};

  // Fills the parent.
  void Stretch();

  // Where the element is on screen, in pixels.
  Rect ScreenRect() const;
  UiFrame Frame() const;

  // The element's frame inside its parent's frame.
  static UiFrame ChildFrame(const UiFrame& parent, const RectTransform& child, Vec2 localScale);
  // The frame of any object under a canvas: a root canvas covers the screen; an object without a
  // RectTransform shares its parent's frame.
  static UiFrame FrameOf(const GameObject& object);
};

}  // namespace delve::engine
