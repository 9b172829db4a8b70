#include "game/mine/LevelParameters.h"

#include <algorithm>
#include <array>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/math/Rounding.h"
#include "game/core/ICameraBounds.h"
#include "game/mine/MineralManager.h"
#include "game/mine/TemplateSpawn.h"

namespace delve::game {

void LevelParameters::Start() {
  navMeshSurface = world().FindObjectOfType<engine::NavMeshSurface>();
  ICameraBounds::SetInScene(world(), Camera_X_MinMax, Camera_Z_MinMax);
  MineralManagers.clear();
  for (MineralManager* block : gameObject().GetComponentsInChildren<MineralManager>()) {
    if (block->enabled()) MineralManagers.emplace_back(block);
  }
  ChooseMonsterBlocks();
  HandOutGems();
  SeedBlocks();
}

void LevelParameters::SeedBlocks() {
  // After the hand-out, so the level's own draws stay what they were; then one draw for the
  // level, and each block's seed mixed from it and the block's place in the level.
  const uint64_t levelSeed =
      (static_cast<uint64_t>(world().random().NextU32()) << 32) | world().random().NextU32();
  for (size_t i = 0; i < MineralManagers.size(); ++i)
    MineralManagers[i]->gemSeed = BlockSeed(levelSeed, i);
}

uint64_t LevelParameters::BlockSeed(uint64_t levelSeed, size_t place) {
  // splitmix64: neighbouring places give unrelated seeds.
  uint64_t z = levelSeed + (static_cast<uint64_t>(place) + 1) * 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

void LevelParameters::ChooseMonsterBlocks() {
  // Without monster templates no block can hatch one: every block stays a gem block.
  if (EnemiesTemplates.empty()) return;
  struct Keyed {
    std::array<uint8_t, 16> key;
    MineralManager* block;
  };
  std::vector<Keyed> order;
  order.reserve(MineralManagers.size());
  for (const auto& ref : MineralManagers) order.push_back({world().random().Key128(), ref.get()});
  std::stable_sort(order.begin(), order.end(),
                   [](const Keyed& a, const Keyed& b) { return a.key < b.key; });
  const size_t count =
      std::min(order.size(), static_cast<size_t>(std::max(CountOfMonstersOnLevel, 0)));
  const auto templates = static_cast<int32_t>(EnemiesTemplates.size());
  for (size_t i = 0; i < count; ++i) {
    MineralManager* block = order[i].block;
    block->DroppedEnemyTemplate =
        EnemiesTemplates[static_cast<size_t>(world().random().Range(0, templates))];
    block->ShouldDropMonsters = true;
  }
}

int32_t LevelParameters::ExtraGems(float percentOfExtraGems, int32_t blockCount) {
  const float extra = percentOfExtraGems * 100.0f * static_cast<float>(blockCount) / 100.0f;
  return std::max(engine::RoundToInt(extra), 0);
}

void LevelParameters::HandOutGems() {
  std::vector<MineralManager*> gemBlocks;
  for (const auto& ref : MineralManagers) {
    if (!ref->ShouldDropMonsters) gemBlocks.push_back(ref.get());
  }
  if (DroppedMinerals.empty()) {
    // No gem templates: nothing can be spilled, so the gem blocks hold none.
    for (MineralManager* block : gemBlocks) {
      block->DroppedMineralTemplate = nullptr;
      block->HowMuchMineralShouldDrop = 0;
    }
    return;
  }
  const auto templates = static_cast<int32_t>(DroppedMinerals.size());
  for (MineralManager* block : gemBlocks) {
    block->DroppedMineralTemplate =
        DroppedMinerals[static_cast<size_t>(world().random().Range(0, templates))];
    block->HowMuchMineralShouldDrop = 1;
    ++AllCountOfMinerals;
  }
  int64_t pool = static_cast<int64_t>(
                     ExtraGems(PercentOfExtraGems, static_cast<int32_t>(MineralManagers.size()))) +
                 static_cast<int64_t>(gemBlocks.size());
  // Extra gems with no gem block to hold them are not handed out.
  if (pool == 0 || gemBlocks.empty()) return;
  // A bound of 2 or less would only ever draw 0 and never empty the pool: portions are at least
  // 0..1.
  const int32_t upper = std::max(MaxCountOfDroppedMinerals - 1, 2);
  const auto blocks = static_cast<int32_t>(gemBlocks.size());
  while (pool > 0) {
    const int32_t r = world().random().Range(0, upper);
    MineralManager* block = gemBlocks[static_cast<size_t>(world().random().Range(0, blocks))];
    const auto given = static_cast<int32_t>(std::min<int64_t>(r, pool));
    block->HowMuchMineralShouldDrop += given;
    AllCountOfMinerals += given;
    pool -= given;
  }
}

void LevelParameters::StartRoutineRebuildNavMesh(float delay, std::optional<engine::Bounds> area) {
  StartRoutine(WaitFrameAndReloadNavMesh(delay, area));
}

void LevelParameters::StartRoutineSpawnMonster(std::shared_ptr<const engine::Template> monster,
                                               engine::Vec3 position) {
  StartRoutine(InstantiateMonster(std::move(monster), position));
}

engine::Routine LevelParameters::WaitFrameAndReloadNavMesh(float delay,
                                                           std::optional<engine::Bounds> area) {
  if (delay == 0.0f) {
    co_await engine::WaitFrames(1);
  } else {
    co_await engine::WaitSeconds(delay);
  }
  ++navMeshRebuilds_;
  if (engine::NavMeshSurface* surface = navMeshSurface.get()) {
    if (area) {
      surface->RebuildNavMeshAround(area->min, area->max);
    } else {
      surface->BuildNavMesh();
    }
  }
}

engine::Routine LevelParameters::InstantiateMonster(std::shared_ptr<const engine::Template> monster,
                                                    engine::Vec3 position) {
  co_await engine::WaitFrames(1);
  co_await engine::WaitSeconds(0.1f);
  // A block flagged on the component without a monster template has nothing to hatch.
  if (monster) TemplateSpawn::At(world(), *monster, engine::Vec3(position.x, 0.0f, position.z));
}

void LevelParameters::OnValidate() {
  WholeCountOfMineralsObjects = 0;
  for (MineralManager* block : gameObject().GetComponentsInChildren<MineralManager>()) {
    if (block->enabled()) ++WholeCountOfMineralsObjects;
  }
  for (size_t i = 0; i < ColorDurabilityList.size(); ++i)
    ColorDurabilityList[i].durability = static_cast<int32_t>(i) + 1;
}

}  // namespace delve::game
