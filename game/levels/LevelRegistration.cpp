/*
 * Makes the level components known to the registry by name, together with the fields that can be
 * reached through it. The name strings are what data and by-name lookups must match, so renaming
 * one breaks them even though the code still compiles.
 */
#include "game/levels/LevelRegistration.h"

#include "game/levels/LevelManager.h"
#include "game/levels/NavMeshBakeOnStart.h"
#include "game/levels/PlayerStartPoint.h"
#include "game/mine/MineRegistration.h"

namespace delve::game {

void RegisterLevelComponents(engine::ComponentRegistry& registry) {
  RegisterMineComponents(registry);
  registry.Record<LevelRef>("LevelRef").Field("levelGO", &LevelRef::levelGO);
  registry.Component<LevelManager>("LevelManager")
      .Field("LevelCompletedGO", &LevelManager::LevelCompletedGO)
      .Field("LevelFailedGO", &LevelManager::LevelFailedGO)
      .Field("levelRefsList", &LevelManager::levelRefsList)
      .Field("ParentOfLevelObject", &LevelManager::ParentOfLevelObject)
      .Field("ShouldStartChoosenLevel", &LevelManager::ShouldStartChoosenLevel)
      .Field("IndexLevelToChoosen", &LevelManager::IndexLevelToChoosen)
      .Field("LevelImage", &LevelManager::LevelImage)
      .Field("LevelIndexesSprites", &LevelManager::LevelIndexesSprites, engine::AssetFile{});
  // No fields: it works on the surface of its own object, and PlayerStartPoint likewise needs only
  // its transform.
  registry.Component<NavMeshBakeOnStart>("NavMeshBakeOnStart");
  registry.Component<PlayerStartPoint>("PlayerStartPoint");
}

}  // namespace delve::game
