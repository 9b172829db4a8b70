#pragma once
// Painter2D on OpenGL ES 3: every shape is a quad in one vertex stream, shaded by a small
// signed-distance shader (rounded rectangles, circles and rings get smooth edges), flushed only
// when the picture, the glyph atlas or the mask state changes.
//
// Details of this implementation: DrawRing's `radius` is the outer edge and the ring is
// `thickness` wide inwards. After EndMask draws appear only inside the mask until
// DrawOnlyOutsideMask or ClearMask; masks do not nest. Text without a usable font is reported
// logged once and not drawn.
#include <memory>
#include <string>
#include <vector>

#include "engine/render/Font.h"
#include "engine/render/Painter2D.h"
#include "engine/render/TextureCache.h"

namespace delve::engine {

class ShaderProgram;

// One line laid out once for several draws (a label and its outline): glyphs placed from the
// start of their baseline, the atlas they are in and the width MeasureText gives.
struct TextRun {
  std::vector<Font::GlyphQuad> glyphs;
  unsigned atlas = 0;
  float width = 0.0f;
  float baselineBelowCentre = 0.0f;  // from the middle of the line's height down to the baseline
};

class GlPainter2D : public Painter2D {
 public:
  // Pictures are read from `assetRoot`.
  explicit GlPainter2D(std::string assetRoot);
  ~GlPainter2D() override;

  // Frame bracket: Begin sets the 2D state for a screen of `screenSize` pixels (the stencil
  // buffer is expected clear), End draws what is queued.
  void Begin(Vec2 screenSize);
  void End();
  int drawCalls() const { return drawCalls_; }
  TextureCache& textures() { return textures_; }

  Vec2 ScreenSize() const override { return screenSize_; }
  void FillRect(const Rect& rect, Color color, float cornerRadius = 0.0f) override;
  void FillCircle(Vec2 center, float radius, Color color) override;
  void DrawRing(Vec2 center, float radius, float thickness, Color color) override;
  void DrawImage(const Rect& rect, const std::string& picture, Color tint) override;
  Vec2 MeasureText(std::string_view utf8, float pixelHeight, bool bold) override;
  void DrawText(const Rect& rect, std::string_view utf8, float pixelHeight, Color color,
                TextAlign align, bool bold) override;
  // False (and nothing to draw) without a usable font, height or text.
  bool LayoutText(std::string_view utf8, float pixelHeight, bool bold, TextRun& run);
  // Draws `run` as DrawText draws its text in `rect`.
  void DrawTextRun(const TextRun& run, const Rect& rect, Color color, TextAlign align);
  void BeginMask() override;
  void EndMask() override;
  void DrawOnlyOutsideMask(bool outside) override;
  void ClearMask() override;

 private:
  enum Mode { kSolid = 0, kRounded = 1, kCircle = 2, kImage = 3, kText = 4 };
  struct Vertex {
    float x, y, u, v;
    float r, g, b, a;
    float halfWidth, halfHeight, radius, thickness;
    float mode;
  };
  void Quad(Vec2 min, Vec2 max, Vec2 uvMin, Vec2 uvMax, Color color, Vec4 shape, Mode mode);
  void UseImage(unsigned texture);
  void UseAtlas(unsigned texture);
  void Flush();
  Font* FontFor(bool bold);
  void EnsureGl();

  TextureCache textures_;
  std::unique_ptr<ShaderProgram> shader_;
  unsigned vao_ = 0, vbo_ = 0;
  size_t bufferCapacity_ = 0, bufferUsed_ = 0;  // vertices in vbo_'s storage, and written
  uint64_t generation_ = 0;
  std::vector<Vertex> vertices_;
  unsigned image_ = 0, atlas_ = 0;
  Vec2 screenSize_{540, 960};
  bool writingMask_ = false;
  int drawCalls_ = 0;
  std::unique_ptr<Font> fonts_[2];
  bool fontFailed_[2] = {false, false};
  // Lines drawn again as they were (the HUD's, frame after frame) are laid out once: the runs of
  // the last texts drawn, the one drawn longest ago replaced by a new one.
  struct CachedRun {
    std::string text;
    float pixelHeight = 0.0f;
    bool bold = false;
    uint64_t lastUse = 0;
    TextRun run;
  };
  std::vector<CachedRun> runs_;
  uint64_t runUses_ = 0;
};

}  // namespace delve::engine
