#pragma once
// A TrueType font (stb_truetype) with glyph atlases baked per pixel size as they are needed.
// Sizes are baked in steps and scaled, so text that grows in a tween does not bake an atlas per
// frame. Characters outside ASCII are packed into the atlas the first time they are drawn.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/math/MathUtil.h"

struct stbtt_fontinfo;

namespace delve::engine {

// Decodes UTF-8; malformed bytes become U+FFFD.
std::u32string DecodeUtf8(std::string_view utf8);

class Font {
 public:
  struct GlyphQuad {
    Vec2 min, max;      // pixels, y up
    Vec2 uvMin, uvMax;  // uvMin at the glyph's bottom-left
  };

  // The font file to use: $DELVE_FONT (or $DELVE_FONT_BOLD), then the usual places of the DejaVu
  // fonts. Throws std::runtime_error listing every place tried.
  static std::string FindFile(bool bold);

  // Throws std::runtime_error naming the file when it cannot be read or is not a font.
  explicit Font(const std::string& path);
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  const std::string& path() const { return path_; }
  float Ascent(float pixelHeight) const;   // above the baseline, positive
  float Descent(float pixelHeight) const;  // below the baseline, negative
  float Measure(std::string_view utf8, float pixelHeight);
  // Glyph quads for one line with its baseline starting at `origin`, and its width (as Measure
  // gives it) when asked; returns the atlas texture (single channel: coverage in red).
  unsigned Layout(std::string_view utf8, float pixelHeight, Vec2 origin,
                  std::vector<GlyphQuad>& out, float* width = nullptr);

 private:
  struct Atlas;
  Atlas& AtlasFor(float pixelHeight, float& scale);
  const void* Glyph(Atlas& atlas, char32_t codepoint);
  // The kerning of a pair in font units, looked up in the font once per pair.
  int Kerning(char32_t previous, char32_t next);

  std::string path_;
  std::vector<unsigned char> data_;
  std::unique_ptr<stbtt_fontinfo> info_;
  std::map<int, std::unique_ptr<Atlas>> atlases_;
  std::unordered_map<uint64_t, int> kerning_;
};

}  // namespace delve::engine
