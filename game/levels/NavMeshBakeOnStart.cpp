#include "game/levels/NavMeshBakeOnStart.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/navigation/NavMeshSurface.h"
#include "engine/navigation/NavSystem.h"

namespace delve::game {

void NavMeshBakeOnStart::Start() {
  auto* surface = GetComponent<engine::NavMeshSurface>();
  if (surface == nullptr || surface->BuildNavMesh()) return;
  // The level plays on without monsters finding their way; the designer learns why.
  std::string path;
  for (const engine::Transform* t = &transform(); t != nullptr; t = t->parent())
    path = t->gameObject().name() + (path.empty() ? "" : "/" + path);
  engine::Log(engine::LogLevel::kError, "navigation",
              "'" + path + "': " + world().Get<engine::NavSystem>().lastError());
}

}  // namespace delve::game
