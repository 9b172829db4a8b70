#include "game/economy/Parabola.h"

#include <algorithm>

namespace delve::game {
namespace {

// Evaluated in this exact order in float32 (the library is built without contraction into fused
// multiply-adds) so every platform lands on the same points.
float Lift(float height, float t) {
  const float ht = height * t;
  return 4.0f * (ht - ht * t);
}

float Lerp(float a, float b, float c) { return a + (b - a) * c; }

}  // namespace

engine::Vec3 Parabola::ParabolaThrow(engine::Vec3 start, engine::Vec3 end, float height, float t) {
  const float c = std::clamp(t, 0.0f, 1.0f);
  return {Lerp(start.x, end.x, c), Lift(height, t) + Lerp(start.y, end.y, c),
          Lerp(start.z, end.z, c)};
}

engine::Vec2 Parabola::ParabolaThrow(engine::Vec2 start, engine::Vec2 end, float height, float t) {
  const float c = std::clamp(t, 0.0f, 1.0f);
  return {Lerp(start.x, end.x, c), Lift(height, t) + Lerp(start.y, end.y, c)};
}

}  // namespace delve::game
