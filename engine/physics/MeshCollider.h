#pragma once
#include <vector>

#include "engine/physics/Collider.h"

namespace delve::engine {

// The convex hull of `vertices` (local space, offset by `center`). Bullet keeps a hull's collision
// margin outside its points, so the margin is kept small (kHullMargin) to stay close to the mesh.
// A collider without vertices collides with nothing.
class MeshCollider : public Collider {
 public:
  static constexpr float kHullMargin = 0.005f;
  std::vector<Vec3> vertices;

 protected:
  std::unique_ptr<btCollisionShape> CreateShape(Vec3 scale) const override;
  uint64_t ShapeHash() const override;
};

}  // namespace delve::engine
