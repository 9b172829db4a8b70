/*
 * Forwards build and rebuild requests to the world's NavSystem, passing layerMask as it stands at
 * the call.
 */
#include "engine/navigation/NavMeshSurface.h"

#include "engine/core/World.h"
#include "engine/navigation/NavSystem.h"

namespace delve::engine {

bool NavMeshSurface::BuildNavMesh() { return world().Get<NavSystem>().BuildNavMesh(layerMask); }

bool NavMeshSurface::RebuildNavMeshAround(const Vec3& lo, const Vec3& hi) {
  return world().Get<NavSystem>().RebuildNavMeshAround(layerMask, lo, hi);
}

}  // namespace delve::engine
