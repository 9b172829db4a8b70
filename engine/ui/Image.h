#pragma once
// A filled rectangle (optionally rounded), a circle, or a PNG picture tinted by `color`.
// fillAmount < 1 shows only the left part of the image, from the left edge.
#include <string>

#include "engine/ui/Graphic.h"

namespace delve::engine {

enum class ImageShape { kRect, kCircle };

class Image : public Graphic {
 public:
  std::string picture;  // asset path of a PNG, e.g. "ui/heart.png"; empty for a plain shape
  float fillAmount = 1.0f;
  float cornerRadius = 0.0f;  // reference pixels
  ImageShape shape = ImageShape::kRect;

  void Paint(Painter2D& painter, const UiPaintContext& context) override;
  bool HitTest(Vec2 point, const Rect& rect) const override;

 private:
  void PaintFull(Painter2D& painter, const Rect& rect, Color c, float scale) const;
};

}  // namespace delve::engine
