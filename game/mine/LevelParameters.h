#pragma once
// The set-up on a level's root: at start it hands the camera its bounds, picks the blocks that
// release a monster, gives every other block one gem and spreads a pool of extra gems over them.
// It holds the level's durability bounds and colour rows, and runs the two delayed tasks a
// breaking block asks for (hatching a monster, rebuilding the navigation mesh) so they finish
// after the block is gone. Blocks are grandchildren of the root (root / container / block).
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/assets/Template.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/math/MathUtil.h"
#include "engine/navigation/NavMeshSurface.h"
#include "engine/render/Mesh.h"
#include "game/mine/MaterialDurability.h"

namespace delve::game {

class MineralManager;

class LevelParameters : public engine::Component {
 public:
  int32_t WholeCountOfMineralsObjects = 0;
  int32_t AllCountOfMinerals = 0;
  float PercentOfExtraGems = 0.3f;
  int32_t minDurability = 1;
  int32_t maxDurability = 5;
  std::vector<std::shared_ptr<const engine::Template>> DroppedMinerals;
  int32_t MaxCountOfDroppedMinerals = 5;
  std::vector<engine::Ref<MineralManager>> MineralManagers;
  int32_t CountOfMonstersOnLevel = 20;
  std::vector<std::shared_ptr<const engine::Template>> EnemiesTemplates;
  engine::Vec2 Camera_X_MinMax{-10.0f, 10.0f};
  engine::Vec2 Camera_Z_MinMax{-10.0f, 10.0f};
  std::vector<MaterialDurability> ColorDurabilityList;
  engine::Ref<engine::NavMeshSurface> navMeshSurface;

  void Start() override;

  // Both return at once; the routines run on this component, so they finish although the block
  // that asked is destroyed in the same frame.
  // With `area` (world bounds of what went away, a broken block) only the mesh around it is
  // rebuilt; without, the whole of it.
  void StartRoutineRebuildNavMesh(float delay, std::optional<engine::Bounds> area = std::nullopt);
  void StartRoutineSpawnMonster(std::shared_ptr<const engine::Template> monster,
                                engine::Vec3 position);

  // What the editor does when the values are edited: counts the blocks and renumbers the colour
  // rows 1..N.
  void OnValidate();

  // The size of the extra-gem pool for `blockCount` blocks (never negative).
  static int32_t ExtraGems(float percentOfExtraGems, int32_t blockCount);
  // The seed of the block at `place` (its index among the level's blocks) for a level's seed.
  static uint64_t BlockSeed(uint64_t levelSeed, size_t place);
  // Rebuilds done by this component's routines so far.
  int32_t navMeshRebuilds() const { return navMeshRebuilds_; }

 private:
  engine::Routine WaitFrameAndReloadNavMesh(float delay, std::optional<engine::Bounds> area);
  engine::Routine InstantiateMonster(std::shared_ptr<const engine::Template> monster,
                                     engine::Vec3 position);
  void ChooseMonsterBlocks();
  void HandOutGems();
  void SeedBlocks();

  int32_t navMeshRebuilds_ = 0;
};

}  // namespace delve::game
