#pragma once
#include "engine/physics/Collider.h"

namespace delve::engine {

// Scales with the largest axis of the object's scale.
class SphereCollider : public Collider {
 public:
  float radius = 0.5f;

 protected:
  std::unique_ptr<btCollisionShape> CreateShape(Vec3 scale) const override;
  uint64_t ShapeHash() const override;
};

}  // namespace delve::engine
