/*
 * Ties the text names of the mining components and their fields to C++ members, so that a registry
 * can look them up by name. The two engine types are registered only when the registry lacks them;
 * the game's own types have no such check, so running this twice on one registry would register
 * them twice. The strings are the keys: renaming a member leaves them as they are, while changing
 * a string breaks data that still uses the old one.
 */
#include "game/mine/MineRegistration.h"

#include "engine/navigation/NavMeshSurface.h"
#include "engine/physics/Rigidbody.h"
#include "game/mine/BlockDamageMarks.h"
#include "game/mine/DestroyAfterDelay.h"
#include "game/mine/LevelParameters.h"
#include "game/mine/MeshDestroy.h"
#include "game/mine/MineralManager.h"
#include "game/mine/ShatterAfterFrames.h"

namespace delve::game {

void RegisterMineComponents(engine::ComponentRegistry& registry) {
  // ForceMode is the type of MineralManager's forceMode field, so it is made known before that
  // component is registered.
  if (registry.FindEnum(typeid(engine::ForceMode)) == nullptr) {
    registry.Enum<engine::ForceMode>(
        "ForceMode", {{"Force", static_cast<int>(engine::ForceMode::kForce)},
                      {"Acceleration", static_cast<int>(engine::ForceMode::kAcceleration)},
                      {"Impulse", static_cast<int>(engine::ForceMode::kImpulse)},
                      {"VelocityChange", static_cast<int>(engine::ForceMode::kVelocityChange)}});
  }
  if (!registry.HasComponent("NavMeshSurface")) {
    registry.Component<engine::NavMeshSurface>("NavMeshSurface")
        .Field("layerMask", &engine::NavMeshSurface::layerMask);
  }
  // The element type of ColorDurabilityList, registered ahead of the component that holds the
  // list.
  registry.Record<MaterialDurability>("MaterialDurability")
      .Field("material", &MaterialDurability::material)
      .Field("durability", &MaterialDurability::durability);
  // MineralManagers and navMeshSurface, both references to live objects, have no entry here, so
  // these fields cannot supply a value for them.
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
  // HitCount and GemsToDrop are left out: they are run-time state, changed by OnHitAction and
  // PrepareGemsForSpawn.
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
  // DebrisLifetime may be 0, which keeps the pieces, so its range has to admit it. DebrisLayer has
  // no such range because -1 is a valid value, meaning the source's layer.
  registry.Component<MeshDestroy>("MeshDestroy")
      .Field("CutCascades", &MeshDestroy::CutCascades)
      .Field("ExplodeForce", &MeshDestroy::ExplodeForce)
      .Field("DebrisLifetime", &MeshDestroy::DebrisLifetime, engine::FieldRange::NonNegative(3600))
      .Field("DebrisLayer", &MeshDestroy::DebrisLayer);
  registry.Component<ShatterAfterFrames>("ShatterAfterFrames")
      .Field("Frames", &ShatterAfterFrames::Frames)
      .Field("RebuildDelay", &ShatterAfterFrames::RebuildDelay);
  registry.Component<BlockDamageMarks>("BlockDamageMarks")
      .Field("marksParent", &BlockDamageMarks::marksParent)
      .Field("marks", &BlockDamageMarks::marks);
  registry.Component<DestroyAfterDelay>("DestroyAfterDelay")
      .Field("Delay", &DestroyAfterDelay::Delay, engine::FieldRange::NonNegative(3600));
}

}  // namespace delve::game
