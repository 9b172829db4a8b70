#include "engine/physics/BoxCollider.h"

#include <btBulletCollisionCommon.h>

#include <algorithm>

namespace delve::engine {

std::unique_ptr<btCollisionShape> BoxCollider::CreateShape(Vec3 scale) const {
  const Vec3 half = glm::max(glm::abs(size * scale) * 0.5f, Vec3(1e-3f));
  auto shape = std::make_unique<btBoxShape>(btVector3(half.x, half.y, half.z));
  // The box keeps its margin inside; a thin box needs a thinner one.
  const float smallest = std::min({half.x, half.y, half.z});
  shape->setMargin(std::min(0.04f, 0.2f * smallest));
  return shape;
}

uint64_t BoxCollider::ShapeHash() const { return HashFloats(1, &size.x, 3); }

}  // namespace delve::engine
