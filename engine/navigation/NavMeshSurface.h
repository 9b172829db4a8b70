#pragma once

#include <cstdint>

#include "engine/core/Component.h"

namespace delve::engine {

// The level's navigation-mesh surface: BuildNavMesh rebuilds the world's whole mesh from the
// static geometry on the layers in layerMask.
class NavMeshSurface : public Component {
 public:
  uint32_t layerMask = 0xffffffffu;

  // False when the build failed (the reason is in NavSystem::lastError()).
  bool BuildNavMesh();
};

}  // namespace delve::engine
