/*
 * Describes a ray whose GetPoint distances are true lengths, direction being unit.
 */
#pragma once
#include "engine/math/MathUtil.h"

namespace delve::engine {

struct Ray {
  Vec3 origin{0, 0, 0};
  Vec3 direction{0, 0, 1};  // unit length
  Vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

}  // namespace delve::engine
