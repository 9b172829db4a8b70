/*
 * Turns UTF-8 text into textured quads from glyph atlases that fill up as characters are needed.
 * Measure and Layout both pick an atlas by rounded size, fetch glyphs through Glyph and pair
 * spacing through Kerning, and scale the sums back to the height asked for. New glyphs are first
 * rasterized into the atlas's pixels in memory; Layout then uploads the changed rectangle, so it
 * needs a current GL context while Measure does not. The memory copy stays, so a texture can be
 * rebuilt after the context is replaced.
 */
#include "engine/render/Font.h"

#include <GLES3/gl3.h>
#include <stb_rect_pack.h>
#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <unordered_map>

#include "engine/core/Log.h"
#include "engine/render/Window.h"

namespace delve::engine {

namespace {

// Calls `visit` with each code point of `utf8` in turn; malformed bytes become U+FFFD.
template <class Visit>
void ForEachCodepoint(std::string_view utf8, Visit&& visit) {
  size_t i = 0;
  while (i < utf8.size()) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    if (lead < 0x80) {
      visit(static_cast<char32_t>(lead));
      ++i;
      continue;
    }
    // The lead byte gives the length and the first payload bits; `least` is the smallest value
    // that length may encode. E2 82 AC goes 0x2, 0x82, 0x20AC. C0 80 decodes to 0, below 0x80, and
    // so counts as malformed.
    int extra = 0;
    char32_t cp = lead, least = 0;
    if ((lead >> 5) == 0x6) {
      extra = 1, cp = lead & 0x1F, least = 0x80;
    } else if ((lead >> 4) == 0xE) {
      extra = 2, cp = lead & 0x0F, least = 0x800;
    } else if ((lead >> 3) == 0x1E) {
      extra = 3, cp = lead & 0x07, least = 0x10000;
    } else {
      extra = -1;
    }
    // The whole sequence must fit in the text: one cut off at the end is malformed, and no byte
    // past the end is read.
    bool valid = extra >= 0 && i + static_cast<size_t>(extra) < utf8.size();
    for (int k = 1; valid && k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(utf8[i + static_cast<size_t>(k)]);
      valid = (next & 0xC0) == 0x80;
      cp = (cp << 6) | (next & 0x3F);
    }
    // Overlong forms and surrogates are malformed too.
    if (!valid || cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      // Just the lead byte is skipped, so decoding picks up at the very next byte and a good
      // character after a broken one is not lost.
      visit(char32_t{0xFFFD});
      ++i;
      continue;
    }
    visit(cp);
    i += static_cast<size_t>(extra) + 1;
  }
}

}  // namespace

std::u32string DecodeUtf8(std::string_view utf8) {
  std::u32string out;
  ForEachCodepoint(utf8, [&out](char32_t c) { out.push_back(c); });
  return out;
}

struct Font::Atlas {
  int size = 0;
  int dimension = 0;
  // The packer writes through a pointer into this storage, so it must not be resized once packing
  // has begun.
  std::vector<unsigned char> pixels;
  stbtt_pack_context pack{};
  // Glyph hands out pointers to these values; they stay valid as the map grows, since
  // unordered_map does not move its elements.
  std::unordered_map<char32_t, stbtt_packedchar> glyphs;
  std::unordered_map<char32_t, bool> unpackable;
  unsigned texture = 0;
  // The Window context generation in which `texture` was made; under another one the name means
  // nothing.
  uint64_t generation = 0;
  // Texels packed since the last upload, and every texel packed so far (what a new texture
  // needs), as x0, y0, x1, y1; empty while x0 >= x1.
  int dirty[4] = {0, 0, 0, 0};
  int used[4] = {0, 0, 0, 0};
};

namespace {

// Widens the box to take in the new rectangle. An empty box is replaced instead, or its zeros
// would pull the result to the atlas corner.
void Grow(int (&box)[4], int x0, int y0, int x1, int y1) {
  if (box[0] >= box[2]) {
    box[0] = x0, box[1] = y0, box[2] = x1, box[3] = y1;
    return;
  }
  box[0] = std::min(box[0], x0), box[1] = std::min(box[1], y0);
  box[2] = std::max(box[2], x1), box[3] = std::max(box[3], y1);
}

}  // namespace

namespace {

// Rounds up in steps of 2, 4 and 16 as sizes grow: 15 gives 16, 30 gives 32, 70 gives 80. Glyphs
// are thus shrunk rather than blown up, except beyond 192, where the largest atlas is stretched.
// The minimum of 4 keeps zero and negative heights from becoming atlas sizes.
int BucketFor(float pixelHeight) {
  const int h = static_cast<int>(std::ceil(std::max(pixelHeight, 4.0f)));
  if (h <= 16) return (h + 1) / 2 * 2;
  if (h <= 64) return (h + 3) / 4 * 4;
  return std::min((h + 15) / 16 * 16, 192);
}

}  // namespace

std::string Font::FindFile(bool bold) {
  const char* variable = bold ? "DELVE_FONT_BOLD" : "DELVE_FONT";
  std::vector<std::string> tried;
  if (const char* env = std::getenv(variable); env != nullptr && *env != '\0') {
    // An unreadable path from the environment is noted and the search goes on; an empty value
    // counts as unset.
    if (std::ifstream(env).good()) return env;
    tried.push_back(std::string(env) + " (from $" + variable + ")");
  }
  const std::string file = bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf";
  std::vector<std::string> dirs = {
      "/usr/share/fonts/truetype/dejavu",   "/usr/share/fonts/TTF",   "/usr/share/fonts/dejavu",
      "/usr/share/fonts/dejavu-sans-fonts", "/usr/local/share/fonts", "/usr/share/fonts/truetype"};
  if (const char* home = std::getenv("HOME")) {
    dirs.push_back(std::string(home) + "/.local/share/fonts");
    dirs.push_back(std::string(home) + "/.fonts");
  }
  for (const std::string& dir : dirs) {
    const std::string path = dir + "/" + file;
    if (std::ifstream(path).good()) return path;
    tried.push_back(path);
  }
  std::string message = "no " + file + " found (install fonts-dejavu-core or set $" +
                        std::string(variable) + "); tried:";
  for (const std::string& path : tried) message += " " + path;
  throw std::runtime_error(message);
}

Font::Font(const std::string& path) : path_(path), info_(std::make_unique<stbtt_fontinfo>()) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("font " + path + ": cannot be read");
  // stb_truetype keeps pointers into data_ rather than a copy, so data_ must stay unchanged for as
  // long as info_ is used.
  data_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  const int offset = stbtt_GetFontOffsetForIndex(data_.data(), 0);
  if (data_.size() < 12 || offset < 0 || stbtt_InitFont(info_.get(), data_.data(), offset) == 0) {
    throw std::runtime_error("font " + path + ": not a TrueType font");
  }
}

Font::~Font() {
  for (auto& [size, atlas] : atlases_) {
    stbtt_PackEnd(&atlas->pack);
    // A texture name belongs to the context that made it: deleting it under a later one could
    // destroy some other texture.
    if (atlas->texture != 0 && atlas->generation == Window::ContextGeneration() &&
        Window::HasLiveContext()) {
      glDeleteTextures(1, &atlas->texture);
    }
  }
}

float Font::Ascent(float pixelHeight) const {
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(info_.get(), &ascent, &descent, &gap);
  // The scale makes ascent minus descent equal pixelHeight: with 1900 and -500 font units, 24 px
  // gives 19 here and -5 from Descent.
  return static_cast<float>(ascent) * stbtt_ScaleForPixelHeight(info_.get(), pixelHeight);
}

float Font::Descent(float pixelHeight) const {
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(info_.get(), &ascent, &descent, &gap);
  return static_cast<float>(descent) * stbtt_ScaleForPixelHeight(info_.get(), pixelHeight);
}

Font::Atlas& Font::AtlasFor(float pixelHeight, float& scale) {
  const int size = BucketFor(pixelHeight);
  // Callers lay out in atlas pixels and multiply by this at the end: 30 px text uses the 32 px
  // atlas at 0.9375.
  scale = pixelHeight / static_cast<float>(size);
  auto& slot = atlases_[size];
  if (!slot) {
    slot = std::make_unique<Atlas>();
    Atlas& atlas = *slot;
    atlas.size = size;
    atlas.dimension = size <= 24 ? 512 : size <= 64 ? 1024 : 2048;
    atlas.pixels.assign(static_cast<size_t>(atlas.dimension) * atlas.dimension, 0);
    // Glyphs are packed as text first needs them: a size met in passing (a label growing as
    // the camera nears) costs a few glyphs, not the whole alphabet and a full upload.
    stbtt_PackBegin(&atlas.pack, atlas.pixels.data(), atlas.dimension, atlas.dimension, 0, 1,
                    nullptr);
  }
  return *slot;
}

const void* Font::Glyph(Atlas& atlas, char32_t codepoint) {
  if (auto it = atlas.glyphs.find(codepoint); it != atlas.glyphs.end()) return &it->second;
  if (atlas.unpackable.count(codepoint) != 0) return nullptr;
  if (stbtt_FindGlyphIndex(info_.get(), static_cast<int>(codepoint)) == 0) {
    atlas.unpackable[codepoint] = true;
    return codepoint == U'?' ? nullptr : Glyph(atlas, U'?');
  }
  stbtt_packedchar packed{};
  if (stbtt_PackFontRange(&atlas.pack, data_.data(), 0, static_cast<float>(atlas.size),
                          static_cast<int>(codepoint), 1, &packed) == 0) {
    Log(LogLevel::kWarning, "render",
        "glyph atlas of " + path_ + " at " + std::to_string(atlas.size) + " px is full");
    // Remembered so that packing is not tried, nor the warning logged, for this character in this
    // atlas again.
    atlas.unpackable[codepoint] = true;
    return nullptr;
  }
  // With the packer's one-texel gap around it, which filtering reads.
  const int x0 = std::max(packed.x0 - 1, 0), y0 = std::max(packed.y0 - 1, 0);
  const int x1 = std::min(packed.x1 + 1, atlas.dimension);
  const int y1 = std::min(packed.y1 + 1, atlas.dimension);
  Grow(atlas.dirty, x0, y0, x1, y1);
  Grow(atlas.used, x0, y0, x1, y1);
  return &(atlas.glyphs[codepoint] = packed);
}

int Font::Kerning(char32_t previous, char32_t next) {
  const uint64_t pair = (static_cast<uint64_t>(previous) << 32) | next;
  auto [it, added] = kerning_.try_emplace(pair, 0);
  if (added) {
    it->second = stbtt_GetCodepointKernAdvance(info_.get(), static_cast<int>(previous),
                                               static_cast<int>(next));
  }
  return it->second;
}

float Font::Measure(std::string_view utf8, float pixelHeight) {
  float scale = 1.0f;
  Atlas& atlas = AtlasFor(pixelHeight, scale);
  // Kerning comes in font units; this turns it into atlas pixels, the unit of xadvance.
  const float kernScale = stbtt_ScaleForPixelHeight(info_.get(), static_cast<float>(atlas.size));
  float width = 0.0f;
  char32_t previous = 0;
  ForEachCodepoint(utf8, [&](char32_t c) {
    const auto* glyph = static_cast<const stbtt_packedchar*>(Glyph(atlas, c));
    // A character with no glyph adds nothing and leaves `previous` alone, so kerning joins its
    // neighbours.
    if (glyph == nullptr) return;
    if (previous != 0) width += static_cast<float>(Kerning(previous, c)) * kernScale;
    width += glyph->xadvance;
    previous = c;
  });
  return width * scale;
}

unsigned Font::Layout(std::string_view utf8, float pixelHeight, Vec2 origin,
                      std::vector<GlyphQuad>& out, float* width) {
  float scale = 1.0f;
  Atlas& atlas = AtlasFor(pixelHeight, scale);
  const float kernScale = stbtt_ScaleForPixelHeight(info_.get(), static_cast<float>(atlas.size));
  float x = 0.0f;
  char32_t previous = 0;
  ForEachCodepoint(utf8, [&](char32_t c) {
    const auto* glyph = static_cast<const stbtt_packedchar*>(Glyph(atlas, c));
    if (glyph == nullptr) return;
    if (previous != 0) x += static_cast<float>(Kerning(previous, c)) * kernScale;
    previous = c;
    float penX = x, penY = 0.0f;
    stbtt_aligned_quad q;
    // Advances penX and yields the glyph's corners in atlas pixels; the last 0 leaves positions
    // unrounded, which suits the later scaling.
    stbtt_GetPackedQuad(glyph, atlas.dimension, atlas.dimension, 0, &penX, &penY, &q, 0);
    x = penX;
    if (q.x1 <= q.x0) return;  // spaces
    // stb lays glyphs out y-down from the baseline; the screen is y-up.
    out.push_back({{origin.x + q.x0 * scale, origin.y - q.y1 * scale},
                   {origin.x + q.x1 * scale, origin.y - q.y0 * scale},
                   {q.s0, q.t1},
                   {q.s1, q.t0}});
  });
  // The same sums as Measure's, so the width is the one Measure gives.
  if (width != nullptr) *width = x * scale;
  if (atlas.generation != Window::ContextGeneration()) atlas.texture = 0;
  if (atlas.texture == 0) {
    glGenTextures(1, &atlas.texture);
    atlas.generation = Window::ContextGeneration();
    glBindTexture(GL_TEXTURE_2D, atlas.texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Texels no glyph uses are never read: only what was packed is sent.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, atlas.dimension, atlas.dimension, 0, GL_RED,
                 GL_UNSIGNED_BYTE, nullptr);
    // A new texture starts without the earlier glyphs, so everything packed so far becomes due for
    // upload.
    std::copy(std::begin(atlas.used), std::end(atlas.used), std::begin(atlas.dirty));
  }
  if (atlas.dirty[0] < atlas.dirty[2]) {
    const int* d = atlas.dirty;
    glBindTexture(GL_TEXTURE_2D, atlas.texture);
    // The rectangle is cut out of a wider image, so GL has to step a full atlas row between lines;
    // alignment 1 fits rows of single bytes.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, atlas.dimension);
    glTexSubImage2D(GL_TEXTURE_2D, 0, d[0], d[1], d[2] - d[0], d[3] - d[1], GL_RED,
                    GL_UNSIGNED_BYTE,
                    atlas.pixels.data() + static_cast<size_t>(d[1]) * atlas.dimension + d[0]);
    // Put back so that later uploads of tightly packed images are not read with this stride.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    atlas.dirty[0] = atlas.dirty[2] = 0;
  }
  return atlas.texture;
}

}  // namespace delve::engine
