/*
 * Turns each drawing call into one line of text that tests compare exactly, so any change to a
 * format here breaks their expected strings. Of a colour only the alpha is written; two colours
 * that differ in red, green or blue give the same line.
 */
#include "RecordingPainter.h"

#include <cstdio>

namespace delve::engine::testing {

namespace {
// Lines over 255 characters are cut off. The arguments go through C varargs, so strings must be
// passed as char pointers.
std::string Format(const char* fmt, auto... args) {
  char buffer[256];
  std::snprintf(buffer, sizeof buffer, fmt, args...);
  return buffer;
}
}  // namespace

void RecordingPainter::FillRect(const Rect& r, Color c, float cornerRadius) {
  ops.push_back(
      Format("rect %g %g %g %g a=%g r=%g", r.x, r.y, r.width, r.height, c.a, cornerRadius));
}
void RecordingPainter::FillCircle(Vec2 center, float radius, Color c) {
  ops.push_back(Format("circle %g %g %g a=%g", center.x, center.y, radius, c.a));
}
void RecordingPainter::DrawRing(Vec2 center, float radius, float thickness, Color c) {
  ops.push_back(Format("ring %g %g %g %g a=%g", center.x, center.y, radius, thickness, c.a));
}
void RecordingPainter::DrawImage(const Rect& r, const std::string& picture, Color c) {
  ops.push_back(
      Format("image %s %g %g %g %g a=%g", picture.c_str(), r.x, r.y, r.width, r.height, c.a));
}
// Width is half the height per byte, not per character: "42" at height 40 measures 40 by 40.
Vec2 RecordingPainter::MeasureText(std::string_view utf8, float pixelHeight, bool) {
  return {static_cast<float>(utf8.size()) * pixelHeight * 0.5f, pixelHeight};
}
void RecordingPainter::DrawText(const Rect& r, std::string_view utf8, float pixelHeight, Color c,
                                TextAlign align, bool bold) {
  // A string_view need not end in a null, hence the explicit length.
  ops.push_back(Format("text '%.*s' %g %g %g %g h=%g a=%g align=%d%s",
                       static_cast<int>(utf8.size()), utf8.data(), r.x, r.y, r.width, r.height,
                       pixelHeight, c.a, static_cast<int>(align), bold ? " bold" : ""));
}

}  // namespace delve::engine::testing
