#include "engine/navigation/NavMeshSurface.h"

#include "engine/core/World.h"
#include "engine/navigation/NavSystem.h"

namespace delve::engine {

bool NavMeshSurface::BuildNavMesh() { return world().Get<NavSystem>().BuildNavMesh(layerMask); }

}  // namespace delve::engine
