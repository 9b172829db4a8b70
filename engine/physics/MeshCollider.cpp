/*
 * Builds a convex hull from the scaled vertices and hashes their coordinates.
 */
#include "engine/physics/MeshCollider.h"

#include <btBulletCollisionCommon.h>

namespace delve::engine {

std::unique_ptr<btCollisionShape> MeshCollider::CreateShape(Vec3 scale) const {
  if (vertices.empty()) return nullptr;
  auto hull = std::make_unique<btConvexHullShape>();
  for (const Vec3& v : vertices) {
    // The body sits at the collider's centre, so points are made relative to it.
    const Vec3 p = (v - center) * scale;
    hull->addPoint(btVector3(p.x, p.y, p.z), false);
  }
  // Bounds are computed once here, as addPoint was told to skip them.
  hull->recalcLocalAabb();
  hull->setMargin(kHullMargin);
  return hull;
}

uint64_t MeshCollider::ShapeHash() const {
  return HashFloats(4, vertices.empty() ? nullptr : &vertices[0].x, vertices.size() * 3);
}

}  // namespace delve::engine
