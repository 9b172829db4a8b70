/*
 * A box-shaped Collider whose size, multiplied by the object's scale, sets the Bullet shape.
 */
#pragma once
#include "engine/physics/Collider.h"

namespace delve::engine {

class BoxCollider : public Collider {
 public:
  Vec3 size{1, 1, 1};  // full extents, local

 protected:
  std::unique_ptr<btCollisionShape> CreateShape(Vec3 scale) const override;
  uint64_t ShapeHash() const override;
};

}  // namespace delve::engine
