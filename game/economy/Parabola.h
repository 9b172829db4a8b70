#pragma once
// Points on the arcs that gems fly along: a straight chord from start to end, lifted by a
// parabola that is 0 at both ends and `height` in the middle.
#include "engine/math/MathUtil.h"

namespace delve::game {

class Parabola {
 public:
  Parabola() = delete;

  // The horizontal position and the chord's height use t clamped to [0, 1]; the lift follows the
  // parabola for any t, so t outside [0, 1] keeps the ends but drops below them.
  static engine::Vec3 ParabolaThrow(engine::Vec3 start, engine::Vec3 end, float height, float t);
  static engine::Vec2 ParabolaThrow(engine::Vec2 start, engine::Vec2 end, float height, float t);
};

}  // namespace delve::game
