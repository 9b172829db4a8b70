/*
 * Collects 2D shapes, pictures and text as triangles and draws them in batches through one shader.
 * Begin sets the GL state and comes first, drawing calls append vertices with Quad, and End sends
 * what is left. Shapes appear in call order. Changing the picture, the atlas or the mask state
 * calls Flush first, or pending shapes would be drawn under the new state. A picture and an atlas
 * sit on separate texture units, so plain shapes, one picture and text can share a draw.
 */
#include "engine/render/GlPainter2D.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "engine/core/Log.h"
#include "engine/render/ShaderProgram.h"
#include "engine/render/Window.h"

namespace delve::engine {
namespace {

// A pixel position maps to clip space as x / width * 2 - 1, so 400 of 800 lands at 0. Attribute
// locations and sizes here must match the layout set up in EnsureGl.
constexpr const char* kVertex = R"(#version 300 es
layout(location = 0) in vec2 a_position;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
layout(location = 3) in vec4 a_shape;
layout(location = 4) in float a_mode;
uniform vec2 u_screen;
out vec2 v_uv;
out vec4 v_color;
out vec4 v_shape;
out float v_mode;
void main() {
  v_uv = a_uv;
  v_color = a_color;
  v_shape = a_shape;
  v_mode = a_mode;
  gl_Position = vec4(a_position / u_screen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// For the distance shapes v_uv is the offset from the shape's centre in pixels.
constexpr const char* kFragment = R"(#version 300 es
precision mediump float;
in vec2 v_uv;
in vec4 v_color;
in vec4 v_shape;
in float v_mode;
uniform sampler2D u_image;
uniform sampler2D u_atlas;
uniform float u_maskWrite;
out vec4 fragColor;
float roundedBox(vec2 p, vec2 halfSize, float r) {
  vec2 q = abs(p) - halfSize + vec2(r);
  return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
}
void main() {
  vec4 c = v_color;
  if (v_mode > 3.5) {
    c.a *= texture(u_atlas, v_uv).r;
  } else if (v_mode > 2.5) {
    c *= texture(u_image, v_uv);
  } else if (v_mode > 1.5) {
    float d = length(v_uv) - v_shape.z;
    if (v_shape.w > 0.0) d = abs(length(v_uv) - (v_shape.z - v_shape.w * 0.5)) - v_shape.w * 0.5;
    c.a *= clamp(0.5 - d, 0.0, 1.0);
  } else if (v_mode > 0.5) {
    c.a *= clamp(0.5 - roundedBox(v_uv, v_shape.xy, v_shape.z), 0.0, 1.0);
  }
  if (c.a <= 0.0 || (u_maskWrite > 0.5 && c.a < 0.5)) discard;
  fragColor = c;
}
)";

}  // namespace

GlPainter2D::GlPainter2D(std::string assetRoot) : textures_(std::move(assetRoot)) {}

GlPainter2D::~GlPainter2D() {
  if (vao_ != 0 && generation_ == Window::ContextGeneration() && Window::HasLiveContext()) {
    glDeleteVertexArrays(1, &vao_);
    glDeleteBuffers(1, &vbo_);
  }
}

void GlPainter2D::EnsureGl() {
  // Passes on the first Begin and again after the context is replaced, when the old names no
  // longer count.
  if (vao_ != 0 && generation_ == Window::ContextGeneration()) return;
  shader_ = std::make_unique<ShaderProgram>("painter2d", kVertex, kFragment);
  glGenVertexArrays(1, &vao_);
  glGenBuffers(1, &vbo_);
  bufferCapacity_ = bufferUsed_ = 0;
  generation_ = Window::ContextGeneration();
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  constexpr GLsizei kStride = sizeof(Vertex);
  const auto at = [](size_t floats) {
    return reinterpret_cast<const void*>(floats * sizeof(float));
  };
  // Floats per attribute, in the order Quad fills a Vertex: 13 in all, starting at floats 0, 2, 4,
  // 8 and 12.
  const GLint sizes[5] = {2, 2, 4, 4, 1};
  size_t offset = 0;
  for (GLuint i = 0; i < 5; ++i) {
    glEnableVertexAttribArray(i);
    glVertexAttribPointer(i, sizes[i], GL_FLOAT, GL_FALSE, kStride, at(offset));
    offset += static_cast<size_t>(sizes[i]);
  }
  glBindVertexArray(0);
}

void GlPainter2D::Begin(Vec2 screenSize) {
  EnsureGl();
  screenSize_ = screenSize;
  drawCalls_ = 0;
  vertices_.clear();
  image_ = atlas_ = 0;
  writingMask_ = false;
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  glDisable(GL_STENCIL_TEST);
  glEnable(GL_BLEND);
  // Alpha is blended apart from colour so the target keeps its opacity: 0.5 over 1 gives 0.5 + 0.5
  // = 1, where the colour factors would give 0.75.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glViewport(0, 0, static_cast<GLsizei>(screenSize.x), static_cast<GLsizei>(screenSize.y));
  shader_->Use();
  glUniform2f(shader_->Uniform("u_screen"), screenSize.x, screenSize.y);
  glUniform1i(shader_->Uniform("u_image"), 0);
  glUniform1i(shader_->Uniform("u_atlas"), 1);
  glUniform1f(shader_->Uniform("u_maskWrite"), 0.0f);
}

void GlPainter2D::End() {
  Flush();
  // Masking ends here; the depth, culling and blend settings from Begin stay in force for whoever
  // draws next.
  glDisable(GL_STENCIL_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

void GlPainter2D::Flush() {
  if (vertices_.empty()) return;
  shader_->Use();
  glActiveTexture(GL_TEXTURE0);
  // Both samplers get a texture even if the batch uses none. They are bound anew each time because
  // Font::Layout binds its own texture while text is prepared.
  glBindTexture(GL_TEXTURE_2D, image_ != 0 ? image_ : textures_.White());
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, atlas_ != 0 ? atlas_ : textures_.White());
  glActiveTexture(GL_TEXTURE0);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  // Each flush writes after the last one, so no draw still to be made reads over-written data;
  // only when the buffer is full is it given new storage (the old one stays with its draws).
  if (bufferUsed_ + vertices_.size() > bufferCapacity_) {
    bufferCapacity_ = std::max<size_t>({bufferCapacity_ * 2, vertices_.size(), 16384});
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bufferCapacity_ * sizeof(Vertex)),
                 nullptr, GL_STREAM_DRAW);
    bufferUsed_ = 0;
  }
  glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(bufferUsed_ * sizeof(Vertex)),
                  static_cast<GLsizeiptr>(vertices_.size() * sizeof(Vertex)), vertices_.data());
  glDrawArrays(GL_TRIANGLES, static_cast<GLint>(bufferUsed_),
               static_cast<GLsizei>(vertices_.size()));
  bufferUsed_ += vertices_.size();
  glBindVertexArray(0);
  ++drawCalls_;
  vertices_.clear();
}

// Makes two triangles whose corners share colour, shape and mode. The mode travels as a float and
// the fragment shader compares it at half steps, so small interpolation errors cannot switch
// branches.
void GlPainter2D::Quad(Vec2 min, Vec2 max, Vec2 uvMin, Vec2 uvMax, Color color, Vec4 shape,
                       Mode mode) {
  const auto vertex = [&](float x, float y, float u, float v) {
    return Vertex{x,
                  y,
                  u,
                  v,
                  color.r,
                  color.g,
                  color.b,
                  color.a,
                  shape.x,
                  shape.y,
                  shape.z,
                  shape.w,
                  static_cast<float>(mode)};
  };
  const Vertex a = vertex(min.x, min.y, uvMin.x, uvMin.y);
  const Vertex b = vertex(max.x, min.y, uvMax.x, uvMin.y);
  const Vertex c = vertex(max.x, max.y, uvMax.x, uvMax.y);
  const Vertex d = vertex(min.x, max.y, uvMin.x, uvMax.y);
  vertices_.insert(vertices_.end(), {a, b, c, a, c, d});
}

void GlPainter2D::UseImage(unsigned texture) {
  // Pending quads sample whatever picture is bound at Flush, so they must go out before another
  // takes its place. Asking for the same one again keeps the batch whole.
  if (image_ != 0 && image_ != texture) Flush();
  image_ = texture;
}

void GlPainter2D::UseAtlas(unsigned texture) {
  if (atlas_ != 0 && atlas_ != texture) Flush();
  atlas_ = texture;
}

void GlPainter2D::FillRect(const Rect& rect, Color color, float cornerRadius) {
  if (rect.width <= 0 || rect.height <= 0) return;
  const Vec2 min(rect.x, rect.y), max(rect.x + rect.width, rect.y + rect.height);
  if (cornerRadius <= 0.0f) {
    Quad(min, max, {0, 0}, {1, 1}, color, Vec4(0.0f), kSolid);
    return;
  }
  const Vec2 half(rect.width * 0.5f, rect.height * 0.5f);
  // Limited to half the shorter side: 40 by 10 with a radius of 8 gets 5 and becomes a pill.
  const float radius = std::min({cornerRadius, half.x, half.y});
  const Vec2 pad(1.0f);  // room for the smoothed edge
  // The offsets grow by the same pixel as the corners, keeping one unit per pixel. Coverage
  // reaches 0 half a pixel outside the edge, within this margin.
  Quad(min - pad, max + pad, -half - pad, half + pad, color, Vec4(half, radius, 0.0f), kRounded);
}

void GlPainter2D::FillCircle(Vec2 center, float radius, Color color) {
  if (radius <= 0.0f) return;
  const Vec2 extent(radius + 1.0f);
  Quad(center - extent, center + extent, -extent, extent, color, Vec4(0, 0, radius, 0), kCircle);
}

void GlPainter2D::DrawRing(Vec2 center, float radius, float thickness, Color color) {
  if (radius <= 0.0f || thickness <= 0.0f) return;
  const Vec2 extent(radius + 1.0f);
  // A shape.w above 0 tells the shader to draw a ring, not a disc. The band lies inside the
  // radius: 20 with thickness 4 covers 16 to 20 from the centre.
  Quad(center - extent, center + extent, -extent, extent, color,
       Vec4(0, 0, radius, std::min(thickness, radius)), kCircle);
}

void GlPainter2D::DrawImage(const Rect& rect, const std::string& picture, Color tint) {
  const TextureCache::Texture* texture = textures_.Get(picture);
  if (texture == nullptr) {
    FillRect(rect, tint);
    return;
  }
  UseImage(texture->id);
  // Rows are stored top first; the screen is y-up.
  Quad({rect.x, rect.y}, {rect.x + rect.width, rect.y + rect.height}, {0, 1}, {1, 0}, tint,
       Vec4(0.0f), kImage);
}

Font* GlPainter2D::FontFor(bool bold) {
  const int index = bold ? 1 : 0;
  // A failed load is remembered, so the disk search and the error message happen once per weight;
  // callers get null from then on and must test for it.
  if (!fonts_[index] && !fontFailed_[index]) {
    try {
      fonts_[index] = std::make_unique<Font>(Font::FindFile(bold));
    } catch (const std::exception& error) {
      Log(LogLevel::kError, "render", std::string("text cannot be drawn: ") + error.what());
      fontFailed_[index] = true;
    }
  }
  return fonts_[index].get();
}

Vec2 GlPainter2D::MeasureText(std::string_view utf8, float pixelHeight, bool bold) {
  Font* font = FontFor(bold);
  if (font == nullptr || pixelHeight <= 0.0f) return {0.0f, std::max(pixelHeight, 0.0f)};
  return {font->Measure(utf8, pixelHeight), pixelHeight};
}

bool GlPainter2D::LayoutText(std::string_view utf8, float pixelHeight, bool bold, TextRun& run) {
  // Cleared first because Layout appends and DrawText reuses old runs. On failure the run stays
  // empty, and DrawTextRun skips it by its zero atlas.
  run.glyphs.clear();
  run.atlas = 0;
  run.width = 0.0f;
  Font* font = FontFor(bold);
  if (font == nullptr || pixelHeight <= 0.0f || utf8.empty()) return false;
  run.atlas = font->Layout(utf8, pixelHeight, {0.0f, 0.0f}, run.glyphs, &run.width);
  // Centres the span from descent to ascent: 19 and -5 give 7, so the baseline goes 7 px below the
  // middle and the span reaches 12 px each way.
  run.baselineBelowCentre = (font->Ascent(pixelHeight) + font->Descent(pixelHeight)) * 0.5f;
  return true;
}

void GlPainter2D::DrawTextRun(const TextRun& run, const Rect& rect, Color color, TextAlign align) {
  if (run.atlas == 0) return;
  float x = rect.x;
  if (align == TextAlign::kCenter) x = rect.x + (rect.width - run.width) * 0.5f;
  if (align == TextAlign::kRight) x = rect.x + rect.width - run.width;
  const float baseline = rect.y + rect.height * 0.5f - run.baselineBelowCentre;
  UseAtlas(run.atlas);
  for (const Font::GlyphQuad& g : run.glyphs) {
    Quad({x + g.min.x, baseline + g.min.y}, {x + g.max.x, baseline + g.max.y}, g.uvMin, g.uvMax,
         color, Vec4(0.0f), kText);
  }
}

void GlPainter2D::DrawText(const Rect& rect, std::string_view utf8, float pixelHeight, Color color,
                           TextAlign align, bool bold) {
  constexpr size_t kCachedRuns = 48;
  const uint64_t use = ++runUses_;
  for (CachedRun& cached : runs_) {
    // Heights are compared exactly, so a text that grows each frame takes a new entry each time.
    // Colour, rect and alignment are no part of the key because they are applied when the run is
    // drawn.
    if (cached.pixelHeight == pixelHeight && cached.bold == bold && cached.text == utf8) {
      cached.lastUse = use;
      DrawTextRun(cached.run, rect, color, align);
      return;
    }
  }
  // Once 48 runs are kept, the one longest unused is overwritten.
  CachedRun& slot = runs_.size() < kCachedRuns
                        ? runs_.emplace_back()
                        : *std::min_element(runs_.begin(), runs_.end(),
                                            [](const CachedRun& a, const CachedRun& b) {
                                              return a.lastUse < b.lastUse;
                                            });
  slot.text.assign(utf8);
  slot.pixelHeight = pixelHeight;
  slot.bold = bold;
  slot.lastUse = use;
  // A text that cannot be laid out is kept as an empty run: it draws nothing again.
  if (LayoutText(utf8, pixelHeight, bold, slot.run)) DrawTextRun(slot.run, rect, color, align);
}

void GlPainter2D::BeginMask() {
  // Shapes queued before must be drawn with colours on and the old stencil test.
  Flush();
  writingMask_ = true;
  glEnable(GL_STENCIL_TEST);
  glStencilMask(0xFF);
  glStencilFunc(GL_ALWAYS, 1, 0xFF);
  // A covered pixel sets the stencil to 1. The shader discards alpha below one half, so a shape
  // with a fainter colour leaves no mark. Earlier marks are not erased here, so masks add up until
  // ClearMask.
  glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  glUniform1f(shader_->Uniform("u_maskWrite"), 1.0f);
}

void GlPainter2D::EndMask() {
  // The mask shapes may still be queued; they have to be drawn before the state turns back to
  // colour.
  Flush();
  writingMask_ = false;
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glUniform1f(shader_->Uniform("u_maskWrite"), 0.0f);
  glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
  glStencilFunc(GL_EQUAL, 1, 0xFF);
}

void GlPainter2D::DrawOnlyOutsideMask(bool outside) {
  Flush();
  // An open mask is closed first, since its state would keep colours off; the test EndMask sets is
  // then replaced below.
  if (writingMask_) EndMask();
  glEnable(GL_STENCIL_TEST);
  glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
  glStencilFunc(outside ? GL_NOTEQUAL : GL_EQUAL, 1, 0xFF);
}

void GlPainter2D::ClearMask() {
  Flush();
  if (writingMask_) EndMask();
  // glClear obeys the stencil write mask, so all eight bits are opened first.
  glStencilMask(0xFF);
  glClearStencil(0);
  glClear(GL_STENCIL_BUFFER_BIT);
  glDisable(GL_STENCIL_TEST);
}

}  // namespace delve::engine
