/*
 * Checks that upgrade levels are kept in the preferences of a World, backed by an SQLite store in
 * a temporary directory. The level functions read when given only the world and write when given a
 * value too.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/World.h"
#include "engine/storage/Preferences.h"
#include "engine/storage/SqlitePreferenceStore.h"
#include "game/economy/PlayerUpgradesScript.h"
#include "tests/support/TempDir.h"

namespace delve::game {
namespace {

using S = PlayerUpgradesScript;

class UpgradeLevels : public testing::Test {
 protected:
  void SetUp() override {
    world_.Get<engine::Preferences>().Use(std::make_shared<engine::SqlitePreferenceStore>(dir_));
  }
  void TearDown() override {
    world_.Get<engine::Preferences>().Use(nullptr);  // closes the file before it is removed
  }
  delve::test_support::TempDir temp_{"upgrade-levels"};
  // temp_ comes first, so it is destroyed last, after the world that uses its directory.
  std::filesystem::path dir_ = temp_.path();
  engine::World world_;
  engine::World& w = world_;
};

TEST_F(UpgradeLevels, FirstRunReadsZeroAndAPurchaseChangesOnlyItsOwnLevel) {
  EXPECT_EQ(S::Pickaxe_Durability_Level(w), 0);
  EXPECT_EQ(S::Pickaxe_Penetration_Level(w), 0);
  EXPECT_EQ(S::Pickaxe_Speed_Level(w), 0);
  EXPECT_EQ(S::Player_Speed_Level(w), 0);
  S::Pickaxe_Speed_Level(w, S::Pickaxe_Speed_Level(w) + 1);
  EXPECT_EQ(S::Pickaxe_Speed_Level(w), 1);
  EXPECT_EQ(
      S::Pickaxe_Durability_Level(w) + S::Pickaxe_Penetration_Level(w) + S::Player_Speed_Level(w),
      0);
  // Reads the raw key, since renaming it would lose levels already saved.
  EXPECT_EQ(engine::Preferences::Of(w).GetInt("Pickaxe_Speed"), 1);
}

TEST_F(UpgradeLevels, LevelsAreReadBackByANewStoreAndClearedByAReset) {
  S::Pickaxe_Durability_Level(w, 2);
  S::Player_Speed_Level(w, 5);
  // A second store on the same directory has to load the levels from disk, so values held only in
  // the first one's memory would read as 0.
  w.Get<engine::Preferences>().Use(std::make_shared<engine::SqlitePreferenceStore>(dir_));
  EXPECT_EQ(S::Pickaxe_Durability_Level(w), 2);
  EXPECT_EQ(S::Player_Speed_Level(w), 5);
  engine::Preferences::Of(w).DeleteAll();
  EXPECT_EQ(S::Pickaxe_Durability_Level(w), 0);
  EXPECT_EQ(S::Player_Speed_Level(w), 0);
}

}  // namespace
}  // namespace delve::game
