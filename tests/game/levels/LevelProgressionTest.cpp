#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/assets/AssetDatabase.h"
#include "engine/assets/SceneManager.h"
#include "engine/sdk/PublisherSdk.h"
#include "engine/storage/Preferences.h"
#include "engine/ui/Image.h"
#include "game/levels/LevelManager.h"
#include "tests/game/levels/LevelFixture.h"

namespace delve::game::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// A game room scene with a LevelManager over `levels` level templates, loaded through the real
// scene manager so the panels' buttons really reload it.
class LevelProgressionTest : public LevelTest {
 protected:
  void SetUp() override {
    LevelTest::SetUp();
    engine::PublisherSdk::Instance().Clear();
    root = fs::path(::testing::TempDir()) /
           ("levels_progression_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(root);
    fs::create_directories(root / "scenes");
    fs::create_directories(root / "levels");
    Write("project.json", {{"scenes", {"scenes/three.json", "scenes/five.json"}}});
    for (int i = 0; i < 5; ++i) Write("levels/l" + std::to_string(i) + ".json", {{"name", "Level" + std::to_string(i)}});
    Write("scenes/three.json", Scene(3, false, 0));
    Write("scenes/five.json", Scene(5, true, 4));
    assets = std::make_unique<engine::AssetDatabase>(root);
    assets->LoadSettings();
    world.Get<engine::SceneManager>().SetAssets(assets.get());
  }
  void TearDown() override { fs::remove_all(root); }

  void Write(const std::string& path, const json& content) { std::ofstream(root / path) << content.dump(1); }

  static json Scene(int levels, bool override, int chosen) {
    json refs = json::array(), sprites = json::array();
    for (int i = 0; i < levels; ++i) {
      refs.push_back({{"levelGO", "levels/l" + std::to_string(i) + ".json"}});
      sprites.push_back("ui/level_" + std::to_string(i + 1) + ".png");
    }
    return {{"objects",
             {{{"name", "Holder"}, {"children", {{{"name", "LeftInTheScene"}}}}},
              {{"name", "Won"}, {"active", false}},
              {{"name", "Lost"}, {"active", false}},
              {{"name", "LevelNumber"}, {"components", {{{"type", "Image"}}}}},
              {{"name", "Game"},
               {"components",
                {{{"type", "LevelManager"},
                  {"LevelCompletedGO", "/Won"},
                  {"LevelFailedGO", "/Lost"},
                  {"levelRefsList", refs},
                  {"ParentOfLevelObject", "/Holder"},
                  {"ShouldStartChoosenLevel", override},
                  {"IndexLevelToChoosen", chosen},
                  {"LevelImage", "/LevelNumber"},
                  {"LevelIndexesSprites", sprites}}}}}}}};
  }

  void Load(const std::string& scene) {
    world.Get<engine::SceneManager>().LoadSceneNow(scene);
    Step();
  }
  LevelManager& Manager() { return *world.FindObjectOfType<LevelManager>(); }
  std::vector<std::string> Played() const {
    std::vector<std::string> out;
    for (engine::Transform* child : world.FindByName("Holder")->transform().children()) out.push_back(child->gameObject().name());
    return out;
  }
  std::vector<engine::SdkCall> Calls() const { return engine::PublisherSdk::Instance().calls(); }
  static int Stored() { return engine::Preferences::Get().GetInt("current_level_index", -99); }

  fs::path root;
  std::unique_ptr<engine::AssetDatabase> assets;
};

using SdkCalls = std::vector<engine::SdkCall>;

TEST_F(LevelProgressionTest, FirstRunPlaysTheFirstLevelAndReportsIt) {
  Load("scenes/three.json");
  EXPECT_EQ(Played(), std::vector<std::string>{"Level0"}) << "the level left in the scene is removed";
  EXPECT_EQ(Calls(), (SdkCalls{{"GameplayStarted", {}}, {"LevelStarted", {"1"}}}));
  EXPECT_EQ(world.FindByName("LevelNumber")->GetComponent<engine::Image>()->picture, "ui/level_1.png");
  EXPECT_EQ(Stored(), -99) << "nothing is written at start";

  GameAction::LevelWon.Raise();
  EXPECT_TRUE(world.FindByName("Won")->activeSelf());
  EXPECT_EQ(Calls().back(), (engine::SdkCall{"LevelCompleted", {}}));
  GameAction::LevelFailed.Raise();
  EXPECT_TRUE(world.FindByName("Lost")->activeSelf());
  EXPECT_EQ(Calls().back(), (engine::SdkCall{"LevelFailed", {}}));
}

TEST_F(LevelProgressionTest, NextAfterTheLastLevelWrapsToTheFirst) {
  engine::Preferences::Get().SetInt("current_level_index", 2);
  Load("scenes/three.json");
  EXPECT_EQ(Played(), std::vector<std::string>{"Level2"});
  Manager().StartNextLevel();
  EXPECT_EQ(Stored(), 0);
  engine::PublisherSdk::Instance().Clear();
  Step();  // the reload happens at the end of the frame
  Step();
  EXPECT_EQ(Played(), std::vector<std::string>{"Level0"});
  EXPECT_EQ(Calls(), (SdkCalls{{"GameplayStarted", {}}, {"LevelStarted", {"1"}}}));
  // The old scene's manager is gone and no longer answers the hub.
  GameAction::LevelWon.Raise();
  EXPECT_EQ(Calls().size(), 3u);
}

TEST_F(LevelProgressionTest, SameLevelKeepsTheIndex) {
  engine::Preferences::Get().SetInt("current_level_index", 1);
  Load("scenes/three.json");
  Manager().StartTheSameLevel();
  Step(2);
  EXPECT_EQ(Stored(), 1);
  EXPECT_EQ(Played(), std::vector<std::string>{"Level1"});
  EXPECT_EQ(Calls(), (SdkCalls{{"GameplayStarted", {}}, {"LevelStarted", {"2"}},
                            {"GameplayStarted", {}}, {"LevelStarted", {"2"}}}));
}

TEST_F(LevelProgressionTest, TestingOverridePlaysTheChosenLevel) {
  Load("scenes/five.json");
  EXPECT_EQ(Played(), std::vector<std::string>{"Level4"});
  EXPECT_EQ(world.FindByName("LevelNumber")->GetComponent<engine::Image>()->picture, "ui/level_5.png");
  EXPECT_EQ(Calls().back(), (engine::SdkCall{"LevelStarted", {"1"}})) << "the stored index is reported";
  Manager().StartNextLevel();
  EXPECT_EQ(Stored(), 0) << "4 + 1 is the number of levels: wraps";
  Step(2);
  EXPECT_EQ(Played(), std::vector<std::string>{"Level4"}) << "the override wins on every load";
}

TEST_F(LevelProgressionTest, StoredIndexFromAnotherVersionStartsOver) {
  for (int stale : {7, 3, -2}) {
    engine::Preferences::Get().SetInt("current_level_index", stale);
    engine::PublisherSdk::Instance().Clear();
    Load("scenes/three.json");
    EXPECT_EQ(Played(), std::vector<std::string>{"Level0"}) << stale;
    EXPECT_EQ(Calls().back(), (engine::SdkCall{"LevelStarted", {"1"}})) << stale;
    Manager().StartNextLevel();
    EXPECT_EQ(Stored(), 1) << stale;
    Step();
  }
}

TEST_F(LevelProgressionTest, ResetClearsEveryStoredValue) {
  engine::Preferences::Get().SetInt("current_level_index", 2);
  engine::Preferences::Get().SetInt("player_gems_collected", 120);
  engine::Preferences::Get().SetInt("Pickaxe_Speed", 3);
  Load("scenes/three.json");
  Manager().ResetStoredPreferences();
  EXPECT_TRUE(engine::Preferences::Get().List().empty());
  Manager().StartTheSameLevel();
  Step(2);
  EXPECT_EQ(Played(), std::vector<std::string>{"Level0"});
}

}  // namespace
}  // namespace delve::game::testing
