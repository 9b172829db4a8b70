/*
 * Draws the label through the painter, with the font size turned into screen pixels by the
 * context's scale.
 */
#include "engine/ui/Text.h"

namespace delve::engine {

void Text::Paint(Painter2D& painter, const UiPaintContext& context) {
  const Color c = context.Apply(color);
  // A transparent label is still drawn as a mask shape, because there it marks an area.
  if (text.empty() || (c.a <= 0 && !context.maskShape)) return;
  painter.DrawText(context.rect, text, fontSize * context.scale, c, alignment, bold);
}

}  // namespace delve::engine
