/*
 * A painter for tests that puts nothing on a screen but keeps the order and arguments of drawing
 * calls as text. Lines pile up in ops until the caller clears it, so a test that draws twice must
 * clear it in between.
 */
#pragma once
#include <string>
#include <vector>

#include "engine/render/Painter2D.h"

namespace delve::engine::testing {

// Writes down every call, one line each, e.g. "rect 10 20 30 40 a=0.5".
class RecordingPainter : public Painter2D {
 public:
  Vec2 screen{1080, 1920};
  std::vector<std::string> ops;

  // Asking for the screen or text size adds no line to ops, so expected output holds drawing and
  // mask calls only.
  Vec2 ScreenSize() const override { return screen; }
  void FillRect(const Rect& rect, Color color, float cornerRadius) override;
  void FillCircle(Vec2 center, float radius, Color color) override;
  void DrawRing(Vec2 center, float radius, float thickness, Color color) override;
  void DrawImage(const Rect& rect, const std::string& picture, Color tint) override;
  Vec2 MeasureText(std::string_view utf8, float pixelHeight, bool bold) override;
  void DrawText(const Rect& rect, std::string_view utf8, float pixelHeight, Color color,
                TextAlign align, bool bold) override;
  void BeginMask() override { ops.push_back("begin-mask"); }
  void EndMask() override { ops.push_back("end-mask"); }
  void DrawOnlyOutsideMask(bool outside) override {
    ops.push_back(outside ? "outside-mask" : "inside-mask");
  }
  void ClearMask() override { ops.push_back("clear-mask"); }
};

}  // namespace delve::engine::testing
