/*
 * Works out where a UI element lands on screen. FrameOf climbs from an object to its root canvas,
 * or to the screen rectangle when there is none, and ChildFrame is applied once per level on the
 * way back down. Each UiFrame keeps the rectangle in unscaled units beside its mapping to pixels,
 * so scaling does not disturb the layout of children.
 */
#include "engine/ui/RectTransform.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"

namespace delve::engine {

// The pivot can stay as it is: with both deltas zero its terms cancel and the rectangle is exactly
// the parent's.
void RectTransform::Stretch() {
  anchorMin = {0, 0};
  anchorMax = {1, 1};
  sizeDelta = {0, 0};
  anchoredPosition = {0, 0};
}

UiFrame RectTransform::ChildFrame(const UiFrame& parent, const RectTransform& child,
                                  Vec2 localScale) {
  const Vec2 parentMin{parent.rect.x, parent.rect.y};
  const Vec2 parentSize{parent.rect.width, parent.rect.height};
  const Vec2 anchorLo = parentMin + child.anchorMin * parentSize;
  const Vec2 anchorHi = parentMin + child.anchorMax * parentSize;
  // Equal anchors make the span zero, so sizeDelta is the whole size. In a 1000 x 500 parent at
  // the origin, a centred 100 x 100 child gets pivotAt (500, 250) and lo (450, 200).
  const Vec2 size = anchorHi - anchorLo + child.sizeDelta;
  const Vec2 pivotAt = anchorLo + (anchorHi - anchorLo) * child.pivot + child.anchoredPosition;
  const Vec2 lo = pivotAt - child.pivot * size;
  UiFrame frame;
  frame.rect = {lo.x, lo.y, size.x, size.y};
  // Scaling about the pivot: p -> pivotAt + s * (p - pivotAt), then the parent's mapping.
  frame.scale = parent.scale * localScale;
  // Continuing that example with local scale 2 and an unscaled parent, the offset is (-500, -250),
  // so x 450..550 maps to 400..600 and the pivot stays at 500.
  frame.offset = parent.ToScreen(pivotAt - localScale * pivotAt);
  return frame;
}

UiFrame RectTransform::FrameOf(const GameObject& object) {
  const Canvas* canvas = object.GetComponent<Canvas>();
  const Transform* parent = object.transform().parent();
  // Tested before anything else, so a root canvas ignores its parents and its own RectTransform.
  if (canvas != nullptr && canvas->IsRootCanvas()) return canvas->RootFrame();
  UiFrame parentFrame;
  if (parent != nullptr) {
    parentFrame = FrameOf(parent->gameObject());
  } else {
    World& world = const_cast<GameObject&>(object).world();
    const Vec2 screen = world.Get<Input>().screenSize();
    parentFrame.rect = {0, 0, screen.x, screen.y};
  }
  const RectTransform* rt = object.GetComponent<RectTransform>();
  // The local scale of an object without a RectTransform is dropped as well.
  if (rt == nullptr) return parentFrame;
  const Vec3 s = object.transform().localScale();
  return ChildFrame(parentFrame, *rt, {s.x, s.y});
}

UiFrame RectTransform::Frame() const { return FrameOf(gameObject()); }

Rect RectTransform::ScreenRect() const { return Frame().ScreenRect(); }

}  // namespace delve::engine
