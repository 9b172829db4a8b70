#include <filesystem>

#include <gtest/gtest.h>

#include "engine/storage/Preferences.h"
#include "engine/storage/SqlitePreferenceStore.h"
#include "game/economy/PlayerUpgradesScript.h"

namespace delve::game {
namespace {

using S = PlayerUpgradesScript;

class UpgradeLevels : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("delve-upgrades-" + std::to_string(::getpid()) + "-" +
            testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    engine::Preferences::Use(std::make_shared<engine::SqlitePreferenceStore>(dir_));
  }
  void TearDown() override {
    engine::Preferences::Use(nullptr);
    std::filesystem::remove_all(dir_);
  }
  std::filesystem::path dir_;
};

TEST_F(UpgradeLevels, FirstRunReadsZeroAndAPurchaseChangesOnlyItsOwnLevel) {
  EXPECT_EQ(S::Pickaxe_Durability_Level(), 0);
  EXPECT_EQ(S::Pickaxe_Penetration_Level(), 0);
  EXPECT_EQ(S::Pickaxe_Speed_Level(), 0);
  EXPECT_EQ(S::Player_Speed_Level(), 0);
  S::Pickaxe_Speed_Level(S::Pickaxe_Speed_Level() + 1);
  EXPECT_EQ(S::Pickaxe_Speed_Level(), 1);
  EXPECT_EQ(S::Pickaxe_Durability_Level() + S::Pickaxe_Penetration_Level() + S::Player_Speed_Level(), 0);
  EXPECT_EQ(engine::Preferences::Get().GetInt("Pickaxe_Speed"), 1);
}

TEST_F(UpgradeLevels, LevelsAreReadBackByANewStoreAndClearedByAReset) {
  S::Pickaxe_Durability_Level(2);
  S::Player_Speed_Level(5);
  engine::Preferences::Use(std::make_shared<engine::SqlitePreferenceStore>(dir_));
  EXPECT_EQ(S::Pickaxe_Durability_Level(), 2);
  EXPECT_EQ(S::Player_Speed_Level(), 5);
  engine::Preferences::Get().DeleteAll();
  EXPECT_EQ(S::Pickaxe_Durability_Level(), 0);
  EXPECT_EQ(S::Player_Speed_Level(), 0);
}

}  // namespace
}  // namespace delve::game
