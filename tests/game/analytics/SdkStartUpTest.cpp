/*
 * Checks when the analytics clients and the publisher SDK start, and that pausing, resuming or
 * reloading a scene causes neither missing nor repeated starts. A controller added to the world
 * begins the start, a later world.Step() completes it, and the result is counted as matching
 * outbox rows. The last two tests look at the SDK's start notification and at who is still
 * subscribed to it.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/assets/AssetDatabase.h"
#include "engine/assets/SceneManager.h"
#include "engine/sdk/PublisherSdk.h"
#include "game/analytics/FacebookAnalyticsController.h"
#include "game/analytics/GameAnalytics_Init.h"
#include "game/analytics/TarvixCheckInit.h"
#include "tests/game/analytics/AnalyticsFixture.h"
#include "tests/support/TempDir.h"

namespace delve::game::testing {
namespace {

namespace fs = std::filesystem;
constexpr float kDt = 1.0f / 60;
// Count() compares whole rows, so this must equal the text Rows() builds: the service, a space and
// the event name, with no LevelId part.
constexpr const char* kActivation = "app_events fb_mobile_activate_app";

TEST_F(AnalyticsTest, OneActivationAtStartAndOnePerReturnFromTheBackground) {
  engine::GameObject& object = world.CreateObject("Analytics");
  object.AddComponent<FacebookAnalyticsController>();
  EXPECT_TRUE(world.IsDontDestroyOnLoad(object));
  EXPECT_EQ(Count(kActivation), 0) << "the client is still starting";
  world.Step(kDt);
  EXPECT_EQ(Count(kActivation), 1);
  world.SetApplicationPaused(true);
  world.Step(kDt);
  EXPECT_EQ(Count(kActivation), 1) << "none on leaving";
  world.SetApplicationPaused(false);
  world.Step(kDt);
  EXPECT_EQ(Count(kActivation), 2) << "exactly one on return";
}

TEST_F(AnalyticsTest, AResumeBeforeTheClientIsReadyStartsItAgainAndBothActivate) {
  world.CreateObject("Analytics").AddComponent<FacebookAnalyticsController>();
  world.SetApplicationPaused(true);
  // No frame passes between adding the controller and this resume, so the first start is still
  // pending. The single step below completes both, which gives 2 activations and not 1.
  world.SetApplicationPaused(false);
  world.Step(kDt);
  EXPECT_EQ(Count(kActivation), 2);
}

TEST_F(AnalyticsTest, AReloadedSceneKeepsOneControllerAndOneActivationPerResume) {
  const test_support::TempDir temp("sdk-start-up");
  const fs::path root = temp.path();
  fs::create_directories(root / "scenes");
  std::ofstream(root / "project.json") << R"({"scenes": ["scenes/room.json"]})";
  std::ofstream(root / "scenes/room.json")
      << R"({"objects": [{"name": "Services", "components": [{"type": "FacebookAnalyticsController"},
                                                             {"type": "GameAnalytics_Init"}]},
                         {"name": "Level"}]})";
  engine::AssetDatabase assets(root);
  assets.LoadSettings();
  auto& scenes = world.Get<engine::SceneManager>();
  scenes.SetAssets(&assets);
  scenes.LoadSceneNow("scenes/room.json");
  world.Step(kDt);
  for (int reload = 0; reload < 3; ++reload) {
    // Index 0 is the only scene in the build list, so each pass loads the same room again, with
    // another copy of both service components.
    scenes.LoadScene(0);
    world.Step(kDt);
    world.Step(kDt);
  }
  EXPECT_EQ(world.FindObjectsOfType<FacebookAnalyticsController>().size(), 1u);
  EXPECT_EQ(Count(kActivation), 1);
  world.SetApplicationPaused(true);
  world.SetApplicationPaused(false);
  world.Step(kDt);
  // One resume adds one row, from 1 to 2. Had each of the three reloads left a subscribed copy
  // behind, the resume would have added four.
  EXPECT_EQ(Count(kActivation), 2);
  EXPECT_EQ(Count("progression user"), 1) << "the progression client starts its session once";
}

TEST_F(AnalyticsTest, TheSdkCheckListensOnlyWhileTheSdkIsStarting) {
  auto& early = world.CreateObject("Early").AddComponent<TarvixCheckInit>();
  EXPECT_TRUE(early.listening());
  world.Step(kDt);
  // The late component is a valid case only if the SDK has already started, so the test stops here
  // if it has not.
  ASSERT_TRUE(world.Get<engine::PublisherSdk>().IsInitialized());
  auto& late = world.CreateObject("Late").AddComponent<TarvixCheckInit>();
  EXPECT_FALSE(late.listening()) << "created after the SDK started: subscribes nothing";
  early.SetEnabled(false);
  EXPECT_FALSE(early.listening());
}

// With a delay of 0.05 s, the SDK is not ready at 0.03 s and is at 0.06 s. A listener added after
// that is not told of the past start, so code that may run late has to ask IsInitialized() first.
TEST(PublisherSdk, ReportsItsStartOnceToThoseWhoListenedBefore) {
  engine::World world;
  auto& sdk = world.Get<engine::PublisherSdk>();
  sdk.SetInitDelay(0.05f);
  int heard = 0;
  auto listening = sdk.initialized.Subscribe([&] { ++heard; });
  world.Step(0.03f);
  EXPECT_FALSE(sdk.IsInitialized());
  world.Step(0.03f);
  EXPECT_TRUE(sdk.IsInitialized());
  EXPECT_EQ(heard, 1);
  int late = 0;
  auto lateListener = sdk.initialized.Subscribe([&] { ++late; });
  world.Step(0.03f);
  EXPECT_EQ(heard, 1);
  EXPECT_EQ(late, 0);
}

}  // namespace
}  // namespace delve::game::testing
