#pragma once
// The one tuning asset: every number that balances the game and that more than one component
// needs. Shared by reference and read-only at run time.
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/math/MathUtil.h"
#include "game/core/EPlayerUpgradeType.h"

namespace delve::game {

// One row of the upgrade table.
struct UpgradesParamaeters {
  EPlayerUpgrade_Type upgrade_Type = EPlayerUpgrade_Type::PICKAXE_DURABILITY;
  int32_t startGemsAmount = 0;
  float cashByLevelMultiplier = 1.5f;
  float howMuchToAddPerLevel = 0.0f;
};

struct DataContainerAsset {
  float PlayerBaseMovementSpeed = 5.0f;
  float Pickaxe_RotationSpeed = 400.0f;
  float Pickaxe_ThrowingSpeed = 8.0f;
  float Pickaxe_BackSpeed = 12.0f;
  int32_t Pickaxe_BaseReflectionCount = 6;
  int32_t ExtraPickaxe_BaseReflectionCount = 6;
  float TNTPickaxe_RadiusToDestroy = 5.0f;
  float TNTPickaxe_DelayBetweenDestroyingMinerals = 0.2f;
  engine::Vec2 DroppedMaterialForceRandomnessRange{3.0f, 6.0f};
  float DroppedMaterialUpForceMultiplier = 50.0f;
  float Parabola_Duration = 1.0f;
  float Parabola_Height = 2.0f;
  std::vector<UpgradesParamaeters> upgradesParamaeters;
  float upgrader_upgrade_visual_money_put_count = 20.0f;
  float upgrader_delay_between_spawn_money = 0.03f;
  float upgrader_scale_of_gems = 0.4f;
  // Loose gems this close to the miner (world units) are picked up and fly to him, once they
  // have been loose for Gem_MagnetDelay seconds (a fresh burst is seen first); 0 turns it off.
  float Gem_MagnetReach = 0.0f;
  float Gem_MagnetDelay = 0.3f;

  // The first row of the kind, in list order; null when the asset has none (a configuration
  // fault: the reader keeps the values it had).
  const UpgradesParamaeters* FindUpgradeRow(EPlayerUpgrade_Type kind) const;
};

// What a component reads its tuning from: `asset`, or the values of a new asset when the
// reference is missing. A missing reference is a fault of the template or scene; it is logged
// once per reader class (naming the first object found without it), however many objects lack it.
const DataContainerAsset& TuningOrDefaults(const std::shared_ptr<const DataContainerAsset>& asset,
                                           std::string_view reader, std::string_view objectName);

// How a bought level changes each quantity. Whole-number kinds use the add per level truncated
// toward zero; integer results saturate instead of overflowing at absurd levels.
namespace upgrade_rules {
int32_t HitLimit(int32_t baseCount, int32_t level, float addPerLevel);
int32_t DamagePerHit(int32_t level, float addPerLevel);
float Speed(float baseSpeed, int32_t level, float addPerLevel);
}  // namespace upgrade_rules

}  // namespace delve::game
