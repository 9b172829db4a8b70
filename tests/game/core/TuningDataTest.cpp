/*
 * Pins the numbers that gameplay reads from the tuning asset and the rules that turn upgrade
 * levels into values. A reader goes through TuningOrDefaults, which hands back its asset or a
 * shared default one; upgrade rows are then looked up by kind, and upgrade_rules combines a level
 * with a per-level step.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "game/core/DataContainerAsset.h"

namespace delve::game {
namespace {

using K = EPlayerUpgrade_Type;

TEST(TuningData, DefaultsOfANewAsset) {
  const DataContainerAsset d;
  EXPECT_FLOAT_EQ(d.PlayerBaseMovementSpeed, 5);
  EXPECT_FLOAT_EQ(d.Pickaxe_RotationSpeed, 400);
  EXPECT_FLOAT_EQ(d.Pickaxe_ThrowingSpeed, 8);
  EXPECT_FLOAT_EQ(d.Pickaxe_BackSpeed, 12);
  EXPECT_EQ(d.Pickaxe_BaseReflectionCount, 6);
  EXPECT_EQ(d.ExtraPickaxe_BaseReflectionCount, 6);
  EXPECT_FLOAT_EQ(d.TNTPickaxe_RadiusToDestroy, 5);
  EXPECT_FLOAT_EQ(d.TNTPickaxe_DelayBetweenDestroyingMinerals, 0.2f);
  EXPECT_EQ(d.DroppedMaterialForceRandomnessRange, engine::Vec2(3, 6));
  EXPECT_FLOAT_EQ(d.DroppedMaterialUpForceMultiplier, 50);
  EXPECT_FLOAT_EQ(d.Parabola_Duration, 1);
  EXPECT_FLOAT_EQ(d.Parabola_Height, 2);
  EXPECT_TRUE(d.upgradesParamaeters.empty());
  EXPECT_FLOAT_EQ(d.upgrader_upgrade_visual_money_put_count, 20);
  EXPECT_FLOAT_EQ(d.upgrader_delay_between_spawn_money, 0.03f);
  EXPECT_FLOAT_EQ(d.upgrader_scale_of_gems, 0.4f);
  const UpgradesParamaeters row;
  EXPECT_EQ(row.upgrade_Type, K::PICKAXE_DURABILITY);
  EXPECT_EQ(row.startGemsAmount, 0);
  EXPECT_FLOAT_EQ(row.cashByLevelMultiplier, 1.5f);
  EXPECT_FLOAT_EQ(row.howMuchToAddPerLevel, 0);
}

TEST(TuningData, AMissingReferenceReadsTheDefaultsAndIsReportedOncePerReader) {
  std::vector<std::string> lines;
  engine::LogCapture capture([&](engine::LogLevel, std::string_view area, std::string_view m) {
    lines.push_back(std::string(area) + ": " + std::string(m));
  });
  auto asset = std::make_shared<DataContainerAsset>();
  asset->Pickaxe_ThrowingSpeed = 11;
  // Addresses are compared because the caller must get its own asset, not a copy, and nothing may
  // be logged.
  EXPECT_EQ(&TuningOrDefaults(asset, "TuningReaderA", "Block_1"), asset.get());
  EXPECT_TRUE(lines.empty());

  const DataContainerAsset& fallback = TuningOrDefaults(nullptr, "TuningReaderA", "Block_1");
  EXPECT_FLOAT_EQ(fallback.Pickaxe_ThrowingSpeed, 8);
  // The reader's name decides whether a line is logged, not the object's: Block_2 adds none after
  // Block_1, while TuningReaderB adds the second. Both calls of the first reader get the same
  // fallback object.
  EXPECT_EQ(&TuningOrDefaults(nullptr, "TuningReaderA", "Block_2"), &fallback);
  TuningOrDefaults(nullptr, "TuningReaderB", "Pad");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("tuning: TuningReaderA on 'Block_1'"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("TuningReaderB on 'Pad'"), std::string::npos) << lines[1];
}

TEST(TuningData, RowLookupTakesTheFirstRowOfTheKind) {
  DataContainerAsset d;
  EXPECT_EQ(d.FindUpgradeRow(K::PICKAXE_PENETRATION), nullptr);
  d.upgradesParamaeters = {{K::PLAYER_MOVEMENT_SPEED, 10, 1.5f, 1.0f},
                           {K::PICKAXE_PENETRATION, 20, 1.5f, 2.0f},
                           {K::PLAYER_MOVEMENT_SPEED, 99, 9.0f, 9.0f}};
  ASSERT_NE(d.FindUpgradeRow(K::PLAYER_MOVEMENT_SPEED), nullptr);
  EXPECT_EQ(d.FindUpgradeRow(K::PLAYER_MOVEMENT_SPEED)->startGemsAmount, 10);
  // The result points into the asset's own vector, so changing that vector's size can leave it
  // dangling.
  EXPECT_EQ(d.FindUpgradeRow(K::PICKAXE_PENETRATION), &d.upgradesParamaeters[1]);
}

TEST(TuningData, WholeNumberStepsTruncateSpeedStepsDoNot) {
  // The step is cut to a whole number before it is multiplied: 1.9 becomes 1, so level 3 gives 6 +
  // 3 = 9 hits and 1 + 3 = 4 damage, while speed keeps the fraction, 8 + 5.7 = 13.7. Cutting goes
  // towards zero, so -0.5 adds nothing. The last row shows the whole-number results stopping at
  // INT32_MAX instead of overflowing.
  const struct {
    int level;
    float add;
    int hitLimit, damage;
    float speed;
  } cases[] = {
      {0, 0.0f, 6, 1, 8.0f},
      {3, 1.9f, 9, 4, 13.7f},
      {3, -0.5f, 6, 1, 6.5f},
      {3, 0.5f, 6, 1, 9.5f},
      {2, 2.0f, 10, 5, 12.0f},
      {INT32_MAX, 5.0f, INT32_MAX, INT32_MAX, 8.0f + 5.0f * static_cast<float>(INT32_MAX)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(upgrade_rules::HitLimit(6, c.level, c.add), c.hitLimit) << c.level << " " << c.add;
    EXPECT_EQ(upgrade_rules::DamagePerHit(c.level, c.add), c.damage) << c.level << " " << c.add;
    EXPECT_FLOAT_EQ(upgrade_rules::Speed(8.0f, c.level, c.add), c.speed) << c.level << " " << c.add;
  }
}

}  // namespace
}  // namespace delve::game
