#pragma once
#include "engine/core/Component.h"
#include "engine/math/MathUtil.h"
#include "engine/render/Painter2D.h"
#include "engine/ui/UiMaterial.h"

namespace delve::engine {

// What a graphic needs to paint itself this frame.
struct UiPaintContext {
  Rect rect;        // screen pixels
  float scale = 1;  // screen pixels per reference pixel
  float alpha = 1;  // product of the canvas groups above
  Color tint = Color::White();
  bool maskShape = false;  // painting only the shape of a Mask
  bool insideMask = false;

  Color Apply(Color c) const {
    if (maskShape) return {c.r, c.g, c.b, 1};
    return {c.r * tint.r, c.g * tint.g, c.b * tint.b, c.a * tint.a * alpha};
  }
};

// Base of everything the UI draws and hits: images, texts, the joystick.
class Graphic : public Component {
 public:
  Color color = Color::White();
  bool raycastTarget = true;

  virtual void Paint(Painter2D& painter, const UiPaintContext& context) = 0;
  // Whether a pointer at `point` (screen pixels) touches this graphic drawn in `rect`.
  virtual bool HitTest(Vec2 point, const Rect& rect) const { return rect.Contains(point); }
  // Asked every time the graphic is drawn; a subclass may return a changed copy.
  virtual UiMaterial GetMaterialForRendering() const { return material; }

  UiMaterial material;
};

}  // namespace delve::engine
