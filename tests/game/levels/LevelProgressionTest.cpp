/*
 * Drives a LevelManager through whole scene loads and checks which level ends up under the holder,
 * what the publisher SDK is told and what stays in the preferences. The fixture writes a small
 * project of JSON scenes and level templates to a temporary directory and points the world's scene
 * manager at it. A test usually seeds the stored index, loads a scene, acts on the manager and
 * steps frames before looking at the result. The steps matter: a restart asked of the manager
 * reloads the scene at the end of one frame, and the level is built in the next. The stored index
 * is what carries progress across such a reload.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <utility>

#include "engine/assets/AssetDatabase.h"
#include "engine/assets/AssetError.h"
#include "engine/assets/SceneManager.h"
#include "engine/navigation/NavSystem.h"
#include "engine/sdk/PublisherSdk.h"
#include "engine/storage/Preferences.h"
#include "engine/ui/Image.h"
#include "game/economy/PlayerDroppedMaterialCollecting.h"
#include "game/economy/PlayerUpgradesScript.h"
#include "game/levels/LevelManager.h"
#include "tests/game/levels/LevelFixture.h"
#include "tests/support/TempDir.h"

namespace delve::game::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// A game room scene with a LevelManager over `levels` level templates, loaded through the real
// scene manager so the panels' buttons really reload it.
class LevelProgressionTest : public LevelTest {
 protected:
  // The project files are written before LoadSettings, and the asset database exists before the
  // scene manager is given its raw pointer; the fixture keeps ownership. Clearing the SDK log lets
  // tests compare the complete call list from their first load on.
  void SetUp() override {
    LevelTest::SetUp();
    world.Get<engine::PublisherSdk>().Clear();
    fs::create_directories(root / "scenes");
    fs::create_directories(root / "levels");
    Write("project.json", {{"scenes", {"scenes/three.json", "scenes/five.json"}}});
    // Five templates serve both scenes: three.json refers to l0 to l2, five.json to all of them. A
    // scene with more levels would need more files, because a missing one makes the scene load
    // throw.
    for (int i = 0; i < 5; ++i)
      Write("levels/l" + std::to_string(i) + ".json", {{"name", "Level" + std::to_string(i)}});
    Write("scenes/three.json", Scene(3, false, 0));
    Write("scenes/five.json", Scene(5, true, 4));
    assets = std::make_unique<engine::AssetDatabase>(root);
    assets->LoadSettings();
    world.Get<engine::SceneManager>().SetAssets(assets.get());
  }

  // The path is relative to the project root and its directory must already exist, since ofstream
  // creates none. The temporary stream closes at the end of the statement, so the file is complete
  // on return.
  void Write(const std::string& path, const json& content) {
    std::ofstream(root / path) << content.dump(1);
  }

  // Builds the scene as JSON. Level files count from 0 and sprites from 1, so index 2 pairs
  // l2.json with level_3.png. The Game object has to stay last, because a test takes it with
  // back() to duplicate the manager.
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

  // The scene load only puts the objects in place; the frame stepped after it is where the manager
  // builds the level, so errors inside a level file surface in that step.
  void Load(const std::string& scene) {
    world.Get<engine::SceneManager>().LoadSceneNow(scene);
    Step();
  }
  // Looked up on each call because a reload replaces the manager; a reference kept across one
  // would dangle. A scene holding a manager must be loaded first.
  LevelManager& Manager() { return *world.FindObjectOfType<LevelManager>(); }
  // Names the holder's direct children, so a leftover or second level shows up as an extra entry
  // and a level that failed to build as an empty list.
  std::vector<std::string> Played() const {
    std::vector<std::string> out;
    for (engine::Transform* child : world.FindByName("Holder")->transform().children())
      out.push_back(child->gameObject().name());
    return out;
  }
  std::vector<engine::SdkCall> Calls() { return world.Get<engine::PublisherSdk>().calls(); }
  // The default -99 stands for "key absent" and is a value no test stores.
  int Stored() { return engine::Preferences::Of(world).GetInt("current_level_index", -99); }

  // Declaration order counts: root is initialised from temp_, and assets is destroyed before the
  // directory it reads from.
  delve::test_support::TempDir temp_{"level-progression"};
  std::filesystem::path root = temp_.path();
  std::unique_ptr<engine::AssetDatabase> assets;
};

using SdkCalls = std::vector<engine::SdkCall>;

TEST_F(LevelProgressionTest, FirstRunPlaysTheFirstLevelAndReportsIt) {
  Load("scenes/three.json");
  EXPECT_EQ(Played(), std::vector<std::string>{"Level0"})
      << "the level left in the scene is removed";
  // The SDK gets the level number counted from 1, so index 0 is reported as "1".
  EXPECT_EQ(Calls(), (SdkCalls{{"GameplayStarted", {}}, {"LevelStarted", {"1"}}}));
  EXPECT_EQ(world.FindByName("LevelNumber")->GetComponent<engine::Image>()->picture,
            "ui/level_1.png");
  EXPECT_EQ(Stored(), -99) << "nothing is written at start";

  GameAction::LevelWon.Raise();
  EXPECT_TRUE(world.FindByName("Won")->activeSelf());
  EXPECT_EQ(Calls().back(), (engine::SdkCall{"LevelCompleted", {}}));
  GameAction::LevelFailed.Raise();
  EXPECT_TRUE(world.FindByName("Lost")->activeSelf());
  EXPECT_EQ(Calls().back(), (engine::SdkCall{"LevelFailed", {}}));
}

// Each manager replaces what the holder holds before its level is built: the levels of the
// managers before it never start, so the cost grows with the managers, not with their square.
TEST_F(LevelProgressionTest, SeveralManagersOnOneHolderLeaveOneLevelThatStartsOnce) {
  // The level bakes its navigation on start, which makes the build count a count of levels that
  // really started.
  Write("levels/l0.json",
        {{"name", "Level0"},
         {"components", {{{"type", "NavMeshSurface"}}, {{"type", "NavMeshBakeOnStart"}}}}});
  json scene = Scene(1, false, 0);
  const json game = scene["objects"].back();
  // With the original this makes six managers, all pointing at the same holder.
  for (int i = 0; i < 5; ++i) scene["objects"].push_back(game);
  Write("scenes/many.json", scene);
  Load("scenes/many.json");
  EXPECT_EQ(Played(), std::vector<std::string>{"Level0"});
  EXPECT_EQ(world.Get<engine::NavSystem>().mesh().BuildCount(), 1)
      << "the levels replaced in the same frame built their navigation too";
}

TEST_F(LevelProgressionTest, NextAfterTheLastLevelWrapsToTheFirst) {
  engine::Preferences::Of(world).SetInt("current_level_index", 2);
  Load("scenes/three.json");
  EXPECT_EQ(Played(), std::vector<std::string>{"Level2"});
  Manager().StartNextLevel();
  // The new index is stored at once, before the reload: 2 + 1 equals the three levels, so it
  // becomes 0.
  EXPECT_EQ(Stored(), 0);
  // Drops the first load's calls, leaving only those of the reload to compare.
  world.Get<engine::PublisherSdk>().Clear();
  Step();  // the reload happens at the end of the frame
  Step();
  EXPECT_EQ(Played(), std::vector<std::string>{"Level0"});
  EXPECT_EQ(Calls(), (SdkCalls{{"GameplayStarted", {}}, {"LevelStarted", {"1"}}}));
  // The old scene's manager is gone and no longer answers the hub.
  GameAction::LevelWon.Raise();
  // Two calls from the reload plus one completion; an old manager still listening would make it
  // four.
  EXPECT_EQ(Calls().size(), 3u);
}

TEST_F(LevelProgressionTest, SameLevelKeepsTheIndex) {
  engine::Preferences::Of(world).SetInt("current_level_index", 1);
  Load("scenes/three.json");
  Manager().StartTheSameLevel();
  Step(2);
  EXPECT_EQ(Stored(), 1);
  EXPECT_EQ(Played(), std::vector<std::string>{"Level1"});
  // The log is not cleared in between, so both loads appear, each reporting index 1 as "2".
  EXPECT_EQ(Calls(), (SdkCalls{{"GameplayStarted", {}},
                               {"LevelStarted", {"2"}},
                               {"GameplayStarted", {}},
                               {"LevelStarted", {"2"}}}));
}

// The level's template is let go once it is built (a big map's JSON is large): playing the level
// again reads its file again.
TEST_F(LevelProgressionTest, ABuiltLevelIsNotKeptAndIsReadAgainWhenReplayed) {
  engine::Preferences::Of(world).SetInt("current_level_index", 1);
  Load("scenes/three.json");
  ASSERT_EQ(Played(), std::vector<std::string>{"Level1"});
  // Changed on disk while the same asset database stays in use, so a template still held from the
  // first load would show the old name.
  Write("levels/l1.json", {{"name", "Level1 edited"}});
  Manager().StartTheSameLevel();
  Step(2);
  EXPECT_EQ(Played(), std::vector<std::string>{"Level1 edited"});
}

TEST_F(LevelProgressionTest, TestingOverridePlaysTheChosenLevel) {
  Load("scenes/five.json");
  EXPECT_EQ(Played(), std::vector<std::string>{"Level4"});
  // The picture follows the level played, index 4, while the SDK report below follows the stored
  // index, which is absent and counts as 0.
  EXPECT_EQ(world.FindByName("LevelNumber")->GetComponent<engine::Image>()->picture,
            "ui/level_5.png");
  EXPECT_EQ(Calls().back(), (engine::SdkCall{"LevelStarted", {"1"}}))
      << "the stored index is reported";
  Manager().StartNextLevel();
  EXPECT_EQ(Stored(), 0) << "4 + 1 is the number of levels: wraps";
  Step(2);
  EXPECT_EQ(Played(), std::vector<std::string>{"Level4"}) << "the override wins on every load";
}

TEST_F(LevelProgressionTest, StoredIndexFromAnotherVersionStartsOver) {
  // With three levels the valid indexes are 0 to 2, so 3 is the nearest value that is too high.
  for (int stale : {7, 3, -2}) {
    engine::Preferences::Of(world).SetInt("current_level_index", stale);
    world.Get<engine::PublisherSdk>().Clear();
    Load("scenes/three.json");
    EXPECT_EQ(Played(), std::vector<std::string>{"Level0"}) << stale;
    EXPECT_EQ(Calls().back(), (engine::SdkCall{"LevelStarted", {"1"}})) << stale;
    Manager().StartNextLevel();
    // Counting goes on from the level actually played, 0 + 1, and not from the stale value.
    EXPECT_EQ(Stored(), 1) << stale;
    // Lets the pending reload happen now, so it cannot fall into the next round.
    Step();
  }
}

TEST_F(LevelProgressionTest, ResetClearsEveryStoredValue) {
  engine::Preferences::Of(world).SetInt("current_level_index", 2);
  engine::Preferences::Of(world).SetInt("player_gems_collected", 120);
  engine::Preferences::Of(world).SetInt("Pickaxe_Speed", 3);
  Load("scenes/three.json");
  Manager().ResetStoredPreferences();
  EXPECT_TRUE(engine::Preferences::Of(world).List().empty());
  Manager().StartTheSameLevel();
  Step(2);
  // The manager had been playing index 2; the reload goes by the emptied store, not by that.
  EXPECT_EQ(Played(), std::vector<std::string>{"Level0"});
}

// Only the value equal to the number of levels wraps to 0; any other value is stored as given.
TEST_F(LevelProgressionTest, OnlyTheLevelCountWraps) {
  Load("scenes/three.json");
  // The element type is deduced from the first entry, which is why only that one spells out
  // std::pair. Values such as 4 or -1 are kept here although they are out of range; they are dealt
  // with when a level is started.
  for (const auto& [written, stored] :
       {std::pair{3, 0}, {2, 2}, {4, 4}, {0, 0}, {-1, -1}, {-3, -3}}) {
    Manager().LevelIndexFromStore(written);
    EXPECT_EQ(Stored(), stored) << written;
  }
}

// The saved keys, letter for letter: what each accessor writes lands under the key, and what the
// key holds is what the accessor reads. Stored upgrade levels below 0 read as 0.
TEST_F(LevelProgressionTest, SavedKeysLetterForLetter) {
  Load("scenes/three.json");
  engine::GameObject& player = world.CreateObject("Player");
  auto& wallet = player.AddComponent<PlayerDroppedMaterialCollecting>();
  wallet.HowMuchToAddWithButton = 5;
  Step();
  using P = PlayerUpgradesScript;
  const struct {
    const char* key;
    std::function<int32_t()> read;
    std::function<void(int32_t)> write;
    // What a stored -4 reads back as; nullopt skips that check. The level index comes back raw,
    // the upgrade levels are raised to 0.
    std::optional<int32_t> negativeReadsAs;
  } keys[] = {
      {"current_level_index", [&] { return Manager().LevelIndexFromStore(); },
       [&](int32_t v) { Manager().LevelIndexFromStore(v); }, -4},  // the manager starts over
      {"player_gems_collected",
       [&] {
         wallet.ManageBuyingWithGems(0);  // re-reads the stored balance
         return wallet.CollectedCount;
       },
       [&](int32_t v) {
         // AddMoney adds the 5 set above and stores the sum, so writing 2 starts from -3.
         wallet.CollectedCount = v - 5;
         wallet.AddMoney();
       },
       std::nullopt},
      {"Pickaxe_Durability", [&] { return P::Pickaxe_Durability_Level(world); },
       [&](int32_t v) { P::Pickaxe_Durability_Level(world, v); }, 0},
      {"Pickaxe_Penetration", [&] { return P::Pickaxe_Penetration_Level(world); },
       [&](int32_t v) { P::Pickaxe_Penetration_Level(world, v); }, 0},
      {"Pickaxe_Speed", [&] { return P::Pickaxe_Speed_Level(world); },
       [&](int32_t v) { P::Pickaxe_Speed_Level(world, v); }, 0},
      {"Player_Speed", [&] { return P::Player_Speed_Level(world); },
       [&](int32_t v) { P::Player_Speed_Level(world, v); }, 0},
  };
  for (const auto& k : keys) {
    SCOPED_TRACE(k.key);
    engine::PreferenceStore& store = engine::Preferences::Of(world);
    // Starting empty lets the comparison below also catch a write that touches a second key.
    store.DeleteAll();
    k.write(2);
    EXPECT_EQ(store.List(), (engine::PreferenceStore::Entries{{k.key, 2}}));
    // Differs from the 2 just written, so a reader that answers from memory instead of the store
    // fails.
    store.SetInt(k.key, 1);
    EXPECT_EQ(k.read(), 1);
    if (!k.negativeReadsAs) continue;
    store.SetInt(k.key, -4);
    EXPECT_EQ(k.read(), *k.negativeReadsAs);
  }
}

TEST_F(LevelProgressionTest, OnlyThePlayedLevelIsReadAndAMissingOneIsRefusedAtLoad) {
  // A broken level file that is not played is never read; playing it names the file and leaves
  // no half-built level behind, whether the file is not JSON or names what does not exist.
  for (const char* broken :
       {"{ not json",
        R"({"name": "Level1", "children": [{"components": [{"type": "NoSuchComponent"}]}]})"}) {
    SCOPED_TRACE(broken);
    // Written directly because the first text is not valid JSON and could not pass through Write.
    std::ofstream(root / "levels/l1.json") << broken;
    // Keeps anything cached from an earlier load from hiding the broken file.
    assets->ClearCache();
    engine::Preferences::Of(world).SetInt("current_level_index", 0);
    Load("scenes/three.json");
    EXPECT_EQ(Played(), std::vector<std::string>{"Level0"});
    Manager().StartNextLevel();
    // This frame ends with the reload, which must succeed: the broken file is read only when the
    // level is built in the next step, inside the try.
    Step();
    try {
      Step();
      ADD_FAILURE() << "the broken level was played";
    } catch (const engine::AssetError& e) {
      EXPECT_NE(std::string(e.what()).find("l1.json"), std::string::npos) << e.what();
    }
    // One more frame shows that the world still runs after the error and that the holder stays
    // empty.
    Step();
    EXPECT_TRUE(Played().empty());
  }
  // A level file that is not there at all is found out when the scene loads.
  fs::remove(root / "levels/l2.json");
  try {
    // No step follows, so the error has to come from the load itself. The stored index is 1 here,
    // so l2.json is reported although it is not the level to be played.
    world.Get<engine::SceneManager>().LoadSceneNow("scenes/three.json");
    ADD_FAILURE() << "a missing level was accepted";
  } catch (const engine::AssetError& e) {
    EXPECT_NE(std::string(e.what()).find("l2.json"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace delve::game::testing
