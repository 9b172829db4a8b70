/*
 * Builds a Bullet capsule along the chosen axis and hashes the values it is built from.
 */
#include "engine/physics/CapsuleCollider.h"

#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <cmath>

namespace delve::engine {

std::unique_ptr<btCollisionShape> CapsuleCollider::CreateShape(Vec3 scale) const {
  const Vec3 s = glm::abs(scale);
  const int axis = std::clamp(direction, 0, 2);
  // A capsule's section stays round, so the larger of the two cross scales wins.
  const float across = axis == 0   ? std::max(s.y, s.z)
                       : axis == 1 ? std::max(s.x, s.z)
                                   : std::max(s.x, s.y);
  const float r = std::abs(radius) * across;
  if (r <= 0.0f) return nullptr;
  // Bullet takes the length without the caps: height 2 and radius 0.5 at scale 1 give 1.
  const float cylinder = std::max(0.0f, std::abs(height) * s[axis] - 2.0f * r);
  if (axis == 0) return std::make_unique<btCapsuleShapeX>(r, cylinder);
  if (axis == 2) return std::make_unique<btCapsuleShapeZ>(r, cylinder);
  return std::make_unique<btCapsuleShape>(r, cylinder);
}

uint64_t CapsuleCollider::ShapeHash() const {
  const float values[3] = {radius, height, static_cast<float>(direction)};
  return HashFloats(3, values, 3);
}

}  // namespace delve::engine
