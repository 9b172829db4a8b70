#pragma once
// Screen-space 2D drawing for the UI layer: rectangles, circles, pictures and text, with stencil
// masks. Coordinates are pixels with the origin at the bottom-left of the screen, y up. Draws are
// painted in call order (later on top).
#include <string>
#include <string_view>

#include "engine/math/MathUtil.h"

namespace delve::engine {

struct Rect {
  float x = 0, y = 0, width = 0, height = 0;
  bool Contains(Vec2 p) const {
    return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height;
  }
  Vec2 Center() const { return {x + width * 0.5f, y + height * 0.5f}; }
};

enum class TextAlign { kLeft, kCenter, kRight };

class Painter2D {
 public:
  virtual ~Painter2D() = default;

  virtual Vec2 ScreenSize() const = 0;

  // A rectangle, optionally with rounded corners (radius in pixels).
  virtual void FillRect(const Rect& rect, Color color, float cornerRadius = 0.0f) = 0;
  virtual void FillCircle(Vec2 center, float radius, Color color) = 0;
  virtual void DrawRing(Vec2 center, float radius, float thickness, Color color) = 0;
  // A PNG picture from the assets folder (e.g. "ui/gem.png"), tinted; missing pictures draw a
  // tinted rectangle.
  virtual void DrawImage(const Rect& rect, const std::string& picture, Color tint) = 0;
  // Size in pixels of a single line of text.
  virtual Vec2 MeasureText(std::string_view utf8, float pixelHeight, bool bold) = 0;
  // One line of UTF-8 text, vertically centred in `rect`.
  virtual void DrawText(const Rect& rect, std::string_view utf8, float pixelHeight, Color color,
                        TextAlign align, bool bold) = 0;

  // Stencil masks: between BeginMask and EndMask draws write only the mask; after
  // DrawOnlyOutsideMask(true) draws appear only outside it (false: only inside) until ClearMask.
  virtual void BeginMask() = 0;
  virtual void EndMask() = 0;
  virtual void DrawOnlyOutsideMask(bool outside) = 0;
  virtual void ClearMask() = 0;
};

}  // namespace delve::engine
