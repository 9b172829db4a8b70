/*
 * Paints a picture, circle or rectangle, cut to its left part when fillAmount is below 1, and
 * tests pointers against the shape.
 */
#include "engine/ui/Image.h"

#include <algorithm>
#include <glm/geometric.hpp>

namespace delve::engine {

void Image::PaintFull(Painter2D& painter, const Rect& rect, Color c, float scale) const {
  if (!picture.empty()) {
    painter.DrawImage(rect, picture, c);
  } else if (shape == ImageShape::kCircle) {
    painter.FillCircle(rect.Center(), std::min(rect.width, rect.height) * 0.5f, c);
  } else {
    painter.FillRect(rect, c, cornerRadius * scale);
  }
}

void Image::Paint(Painter2D& painter, const UiPaintContext& context) {
  const Color c = context.Apply(color);
  const float fill = std::clamp(fillAmount, 0.0f, 1.0f);
  if ((c.a <= 0 && !context.maskShape) || fill <= 0) return;
  if (fill >= 1) {
    PaintFull(painter, context.rect, c, context.scale);
    return;
  }
  Rect part = context.rect;
  // Only the width shrinks, so the left edge stays put: 200 pixels at a fill of 0.25 leave 50.
  part.width *= fill;
  if (picture.empty() && shape == ImageShape::kRect) {
    painter.FillRect(part, c, cornerRadius * context.scale);
  } else if (context.insideMask || context.maskShape) {
    // Masks do not nest: inside one, a partly filled picture is drawn squeezed.
    PaintFull(painter, part, c, context.scale);
  } else {
    // The visible part is drawn as a mask first, then the full-size picture is painted through it,
    // which crops it without squeezing. ClearMask must follow, or later graphics would be clipped
    // as well.
    painter.BeginMask();
    painter.FillRect(part, Color::White());
    painter.EndMask();
    painter.DrawOnlyOutsideMask(false);
    PaintFull(painter, context.rect, c, context.scale);
    painter.ClearMask();
  }
}

bool Image::HitTest(Vec2 point, const Rect& rect) const {
  // Matches the circle drawn by PaintFull. fillAmount is ignored, so the unfilled part still takes
  // pointers.
  if (shape == ImageShape::kCircle && picture.empty())
    return glm::distance(point, rect.Center()) <= std::min(rect.width, rect.height) * 0.5f;
  return rect.Contains(point);
}

}  // namespace delve::engine
