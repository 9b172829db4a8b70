/*
 * Runs the boot sequence from scene files written to a temporary directory: a loading scene sets
 * the frame policy, waits for the publisher SDK and then moves on to the room. Simulated time
 * comes from world.Step(), and SetInitDelay() decides at which step the SDK becomes ready. The
 * delay is set before the scene is loaded, and progress is read from the active scene path, the
 * frame policy and the calls recorded by the SDK.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/assets/AssetDatabase.h"
#include "engine/assets/SceneManager.h"
#include "engine/platform/FramePolicy.h"
#include "engine/sdk/PublisherSdk.h"
#include "game/boot/FPSCapper.h"
#include "game/boot/SceneReference.h"
#include "tests/game/analytics/AnalyticsFixture.h"
#include "tests/support/TempDir.h"

namespace delve::game::testing {
namespace {

namespace fs = std::filesystem;

// A build list of a loading scene and two rooms; the room carries a keeper and a frame capper.
class BootTest : public AnalyticsTest {
 protected:
  // The files are written before the asset database reads the project settings, and the scene
  // manager gets the database last, so a test can load a scene straight away.
  void SetUp() override {
    AnalyticsTest::SetUp();
    fs::create_directories(root / "scenes");
    Write("project.json",
          R"({"scenes": ["scenes/loading.json", "scenes/room.json", "scenes/other.json"]})");
    Write("scenes/loading.json",
          R"({"objects": [{"name": "Loading", "components": [{"type": "LoadingScene",
                "gameRoomScene": {"scenePath": "scenes/room.json"}}]},
              {"name": "Keeper", "components": [{"type": "GameController"}]}]})");
    Write(
        "scenes/room.json",
        R"({"objects": [{"name": "Room", "components": [{"type": "FPSCapper", "fps_target": 30}]}]})");
    Write("scenes/other.json", R"({"objects": [{"name": "Other"}]})");
    assets = std::make_unique<engine::AssetDatabase>(root);
    assets->LoadSettings();
    Scenes().SetAssets(assets.get());
  }
  void Write(const std::string& path, const std::string& text) {
    // The stream is a temporary, so the file is flushed and closed at the end of this statement
    // and can be read at once.
    std::ofstream(root / path) << text;
  }
  engine::SceneManager& Scenes() { return world.Get<engine::SceneManager>(); }
  engine::PublisherSdk& Sdk() { return world.Get<engine::PublisherSdk>(); }
  int MainMenuReports() {
    int n = 0;
    for (const auto& call : Sdk().calls()) n += call.name == "MainMenuLoaded" ? 1 : 0;
    return n;
  }

  // Declared before root, whose initialiser reads it. Members are destroyed in reverse order, so
  // it also outlasts the asset database built on that path.
  delve::test_support::TempDir temp_{"boot"};
  std::filesystem::path root = temp_.path();
  std::unique_ptr<engine::AssetDatabase> assets;
};

// With a delay of 0.1 s and steps of 0.04 s, the SDK is still starting at 0.08 s and is ready at
// 0.12 s, so the room may appear only after the third step.
TEST_F(BootTest, TheLoadingSceneSetsTheFramePolicyAndLoadsTheRoomOnceTheSdkIsReady) {
  Sdk().SetInitDelay(0.1f);
  Scenes().LoadSceneNow("scenes/loading.json");
  world.Step(0.04f);
  auto& policy = world.Get<engine::FramePolicy>();
  EXPECT_EQ(policy.vSyncCount(), 0);
  EXPECT_EQ(policy.targetFrameRate(), 60);
  EXPECT_EQ(policy.sleepTimeout(), engine::FramePolicy::kNeverSleep);
  world.Step(0.04f);
  EXPECT_EQ(Scenes().activeScenePath(), "scenes/loading.json") << "the SDK is still starting";
  EXPECT_EQ(MainMenuReports(), 0);
  world.Step(0.04f);
  EXPECT_EQ(Scenes().activeScenePath(), "scenes/room.json");
  EXPECT_EQ(MainMenuReports(), 1);
  EXPECT_NE(world.FindByName("Keeper"), nullptr) << "the game controller's object lives on";
  EXPECT_EQ(world.FindByName("Loading"), nullptr);
  EXPECT_EQ(policy.targetFrameRate(), 30) << "the room's capper asks for its own rate";
}

TEST_F(BootTest, ANotificationAfterTheLoadingSceneWasReplacedDoesNothing) {
  Sdk().SetInitDelay(0.5f);
  Scenes().LoadSceneNow("scenes/loading.json");
  world.Step(0.1f);
  Scenes().LoadSceneNow("scenes/other.json");
  for (int i = 0; i < 10; ++i) world.Step(0.1f);
  // Proves that the SDK did start after the scene change; without it, the checks below would also
  // pass if no notification had been sent.
  ASSERT_TRUE(Sdk().IsInitialized());
  EXPECT_EQ(Scenes().activeScenePath(), "scenes/other.json");
  EXPECT_EQ(MainMenuReports(), 0);
}

TEST_F(BootTest, ACapperAtItsDefaultAsksForSixtyWithoutVerticalSync) {
  auto& policy = world.Get<engine::FramePolicy>();
  // The starting value must not be 0, or the check after adding the capper would prove nothing. No
  // frame is stepped in between, so the capper has to act as soon as it is added.
  ASSERT_NE(policy.vSyncCount(), 0);
  world.CreateObject("Capper").AddComponent<FPSCapper>();
  EXPECT_EQ(policy.vSyncCount(), 0);
  EXPECT_EQ(policy.targetFrameRate(), 60);
}

TEST(SceneReference, ReadsAsItsPath) {
  SceneReference ref;
  EXPECT_EQ(static_cast<const std::string&>(ref), "");
  ref.ScenePath("scenes/game.json");
  const std::string& path = ref;
  EXPECT_EQ(path, "scenes/game.json");
}

}  // namespace
}  // namespace delve::game::testing
