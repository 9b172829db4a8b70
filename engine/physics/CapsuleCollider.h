#pragma once
#include "engine/physics/Collider.h"

namespace delve::engine {

// A capsule along a local axis; `height` includes both caps (never less than 2 x radius).
class CapsuleCollider : public Collider {
 public:
  float radius = 0.5f;
  float height = 2.0f;
  int direction = 1;  // 0 = X, 1 = Y, 2 = Z

 protected:
  std::unique_ptr<btCollisionShape> CreateShape(Vec3 scale) const override;
  uint64_t ShapeHash() const override;
};

}  // namespace delve::engine
