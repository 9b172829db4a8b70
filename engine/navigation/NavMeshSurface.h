#pragma once

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/math/MathUtil.h"

namespace delve::engine {

// The level's navigation-mesh surface: BuildNavMesh rebuilds the world's whole mesh from the
// static geometry on the layers in layerMask.
class NavMeshSurface : public Component {
 public:
  uint32_t layerMask = 0xffffffffu;

  // False when the build failed (the reason is in NavSystem::lastError()).
  bool BuildNavMesh();
  // After static colliders inside [lo, hi] were removed (a broken block): only the part of the
  // mesh they touched is rebuilt (see NavSystem::RebuildNavMeshAround).
  bool RebuildNavMeshAround(const Vec3& lo, const Vec3& hi);
};

}  // namespace delve::engine
