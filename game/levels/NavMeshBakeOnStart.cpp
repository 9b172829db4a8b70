#include "game/levels/NavMeshBakeOnStart.h"

#include "engine/core/GameObject.h"
#include "engine/navigation/NavMeshSurface.h"

namespace delve::game {

void NavMeshBakeOnStart::Start() {
  if (auto* surface = GetComponent<engine::NavMeshSurface>()) surface->BuildNavMesh();
}

}  // namespace delve::game
