/*
 * Builds the Bullet sphere for a SphereCollider and hashes its radius.
 */
#include "engine/physics/SphereCollider.h"

#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <cmath>

namespace delve::engine {

std::unique_ptr<btCollisionShape> SphereCollider::CreateShape(Vec3 scale) const {
  const Vec3 s = glm::abs(scale);
  // Radius 0.5 at scale (1, -3, 2) gives 1.5; zero gives no shape.
  const float r = std::abs(radius) * std::max({s.x, s.y, s.z});
  if (r <= 0.0f) return nullptr;
  return std::make_unique<btSphereShape>(r);
}

uint64_t SphereCollider::ShapeHash() const { return HashFloats(2, &radius, 1); }

}  // namespace delve::engine
