#include "game/levels/LevelRegistration.h"

#include "engine/navigation/NavMeshSurface.h"
#include "engine/physics/Rigidbody.h"
#include "game/levels/DestroyAfterDelay.h"
#include "game/levels/FPSCapper.h"
#include "game/levels/GameController.h"
#include "game/levels/LoadingScene.h"
#include "game/levels/LevelManager.h"
#include "game/levels/LevelParameters.h"
#include "game/levels/MeshDestroy.h"
#include "game/levels/MineralManager.h"
#include "game/levels/ShatterAfterFrames.h"
#include "game/levels/NavMeshBakeOnStart.h"
#include "game/levels/PlayerStartPoint.h"
#include "game/levels/BlockDamageMarks.h"

namespace delve::game {

void RegisterLevelComponents(engine::ComponentRegistry& registry) {
  if (registry.FindEnum(typeid(engine::ForceMode)) == nullptr) {
    registry.Enum<engine::ForceMode>("ForceMode",
                                     {{"Force", static_cast<int>(engine::ForceMode::kForce)},
                                      {"Acceleration", static_cast<int>(engine::ForceMode::kAcceleration)},
                                      {"Impulse", static_cast<int>(engine::ForceMode::kImpulse)},
                                      {"VelocityChange", static_cast<int>(engine::ForceMode::kVelocityChange)}});
  }
  if (!registry.HasComponent("NavMeshSurface")) {
    registry.Component<engine::NavMeshSurface>("NavMeshSurface")
        .Field("layerMask", &engine::NavMeshSurface::layerMask);
  }
  registry.Record<MaterialDurability>("MaterialDurability")
      .Field("material", &MaterialDurability::material)
      .Field("durability", &MaterialDurability::durability);
  registry.Record<LevelRef>("LevelRef").Field("levelGO", &LevelRef::levelGO);

  registry.Component<LevelParameters>("LevelParameters")
      .Field("WholeCountOfMineralsObjects", &LevelParameters::WholeCountOfMineralsObjects)
      .Field("AllCountOfMinerals", &LevelParameters::AllCountOfMinerals)
      .Field("PercentOfExtraGems", &LevelParameters::PercentOfExtraGems)
      .Field("minDurability", &LevelParameters::minDurability)
      .Field("maxDurability", &LevelParameters::maxDurability)
      .Field("DroppedMinerals", &LevelParameters::DroppedMinerals)
      .Field("MaxCountOfDroppedMinerals", &LevelParameters::MaxCountOfDroppedMinerals)
      .Field("CountOfMonstersOnLevel", &LevelParameters::CountOfMonstersOnLevel)
      .Field("EnemiesTemplates", &LevelParameters::EnemiesTemplates)
      .Field("Camera_X_MinMax", &LevelParameters::Camera_X_MinMax)
      .Field("Camera_Z_MinMax", &LevelParameters::Camera_Z_MinMax)
      .Field("ColorDurabilityList", &LevelParameters::ColorDurabilityList);

  registry.Component<MineralManager>("MineralManager")
      .Field("dataContainerAsset", &MineralManager::dataContainerAsset)
      .Field("PickAxeLayerMask", &MineralManager::PickAxeLayerMask)
      .Field("HitCountBeforeDestroy", &MineralManager::HitCountBeforeDestroy)
      .Field("DroppedMineralTemplate", &MineralManager::DroppedMineralTemplate)
      .Field("DroppedEnemyTemplate", &MineralManager::DroppedEnemyTemplate)
      .Field("HowMuchMineralShouldDrop", &MineralManager::HowMuchMineralShouldDrop)
      .Field("ShouldDropMonsters", &MineralManager::ShouldDropMonsters)
      .Field("forceMode", &MineralManager::forceMode)
      .Field("ParticlesOnDestroy", &MineralManager::ParticlesOnDestroy)
      .Field("ParticlesOffset", &MineralManager::ParticlesOffset)
      .Field("Animation_RelativeScale", &MineralManager::Animation_RelativeScale)
      .Field("Animation_Duration", &MineralManager::Animation_Duration,
             engine::FieldRange::NonNegative(60));

  registry.Component<LevelManager>("LevelManager")
      .Field("LevelCompletedGO", &LevelManager::LevelCompletedGO)
      .Field("LevelFailedGO", &LevelManager::LevelFailedGO)
      .Field("levelRefsList", &LevelManager::levelRefsList)
      .Field("ParentOfLevelObject", &LevelManager::ParentOfLevelObject)
      .Field("ShouldStartChoosenLevel", &LevelManager::ShouldStartChoosenLevel)
      .Field("IndexLevelToChoosen", &LevelManager::IndexLevelToChoosen)
      .Field("LevelImage", &LevelManager::LevelImage)
      .Field("LevelIndexesSprites", &LevelManager::LevelIndexesSprites, engine::AssetFile{});

  registry.Component<MeshDestroy>("MeshDestroy")
      .Field("CutCascades", &MeshDestroy::CutCascades)
      .Field("ExplodeForce", &MeshDestroy::ExplodeForce)
      .Field("DebrisLifetime", &MeshDestroy::DebrisLifetime, engine::FieldRange::NonNegative(3600))
      .Field("DebrisLayer", &MeshDestroy::DebrisLayer);
  registry.Component<ShatterAfterFrames>("ShatterAfterFrames")
      .Field("Frames", &ShatterAfterFrames::Frames);
  registry.Component<NavMeshBakeOnStart>("NavMeshBakeOnStart");
  registry.Component<PlayerStartPoint>("PlayerStartPoint");
  registry.Component<BlockDamageMarks>("BlockDamageMarks").Field("marksParent", &BlockDamageMarks::marksParent);
  registry.Record<SceneReference>("SceneReference").Field("scenePath", &SceneReference::scenePath);
  registry.Component<LoadingScene>("LoadingScene").Field("gameRoomScene", &LoadingScene::gameRoomScene);
  registry.Component<GameController>("GameController");
  registry.Component<FPSCapper>("FPSCapper").Field("fps_target", &FPSCapper::fps_target);
  registry.Component<DestroyAfterDelay>("DestroyAfterDelay")
      .Field("Delay", &DestroyAfterDelay::Delay, engine::FieldRange::NonNegative(3600));
}

}  // namespace delve::game
