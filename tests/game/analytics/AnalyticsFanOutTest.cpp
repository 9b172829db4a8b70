/*
 * Follows game events from the call that reports them to the outbox rows of two services. Level
 * events pass through the shared AnalyticsController to a composite of two listeners, so one call
 * logs an app-events row and then a progression row. Unlock and purchase events log progression
 * rows alone. Both clients are started by the test, and the app-events one is ready only a frame
 * after Init().
 */
#include <gtest/gtest.h>

#include "engine/analytics/AnalyticsService.h"
#include "game/analytics/AnalyticsController.h"
#include "game/analytics/AnalyticsListenerFactory.h"
#include "game/analytics/FacebookAnalyticsListener.h"
#include "game/analytics/GameAnalyticsListener.h"
#include "game/analytics/ProgressionAnalytics.h"
#include "tests/game/analytics/AnalyticsFixture.h"

namespace delve::game::testing {
namespace {

using CustomAnalytics::AnalyticsController;
using Strings = std::vector<std::string>;

TEST_F(AnalyticsTest, EachLevelEventReachesAppEventsThenProgression) {
  Service().gameAnalytics().Initialize();
  Service().facebook().Init({});
  // Lets the app-events client finish starting; without this frame the loop would log progression
  // rows only.
  world.Step(1.0f / 60);
  Strings expected = {"progression user"};
  for (int32_t id : {0, -1, 12}) {
    AnalyticsController::OnLevelStart(world, id);
    AnalyticsController::OnLevelFinished(world, id);
    AnalyticsController::OnLevelFailed(world, id);
    const std::string n = std::to_string(id);
    for (const auto& [app, status] :
         {std::pair{"level_start", "Start"}, std::pair{"level_finish", "Complete"},
          std::pair{"level_fail", "Fail"}}) {
      // For id -1 the first pair expects "app_events level_start LevelId=-1", then "progression
      // Start:level_-1": zero and negative ids pass unchanged. With the session row, three ids,
      // three events and two services make 19 rows.
      expected.push_back(std::string("app_events ") + app + " LevelId=" + n);
      expected.push_back(std::string("progression ") + status + ":level_" + n);
    }
  }
  EXPECT_EQ(Rows(), expected);
}

TEST_F(AnalyticsTest, BeforeTheAppEventsClientIsReadyOnlyProgressionHearsIt) {
  Service().gameAnalytics().Initialize();
  Service().facebook().Init({});  // completes on the next frame
  AnalyticsController::OnLevelStart(world, 3);
  EXPECT_EQ(Rows(), (Strings{"progression user", "progression Start:level_3"}));
  world.Step(1.0f / 60);
  AnalyticsController::OnLevelFinished(world, 3);
  EXPECT_EQ(Rows(), (Strings{"progression user", "progression Start:level_3",
                             "app_events level_finish LevelId=3", "progression Complete:level_3"}))
      << "nothing of the earlier event was kept for later";
}

// Test listener that writes its name, the callback and the id to a shared log, so the call order
// across several listeners can be read from one list. The log is held by reference and has to
// outlive the listener.
struct Recorder : CustomAnalytics::IAnalyticsListener {
  Recorder(std::string name, Strings& log) : name(std::move(name)), log(log) {}
  void OnLevelStart(engine::World&, int32_t id) override {
    log.push_back(name + " start " + std::to_string(id));
  }
  void OnLevelFinished(engine::World&, int32_t id) override {
    log.push_back(name + " finish " + std::to_string(id));
  }
  void OnLevelFailed(engine::World&, int32_t id) override {
    log.push_back(name + " fail " + std::to_string(id));
  }
  std::string name;
  Strings& log;
};

TEST_F(AnalyticsTest, TheCompositeForwardsInOrderAndIgnoresAnEmptyListener) {
  Strings log;
  CustomAnalytics::AnalyticsListenersCompact compact;
  compact.AddListener(std::make_unique<Recorder>("a", log));
  // Dropped as it is added, so the size below is 2, not 3.
  compact.AddListener(nullptr);
  compact.AddListener(std::make_unique<Recorder>("b", log));
  EXPECT_EQ(compact.analyticsListeners.size(), 2u);
  compact.OnLevelFailed(world, 7);
  EXPECT_EQ(log, (Strings{"a fail 7", "b fail 7"}));

  const auto made = CustomAnalytics::AnalyticsListenerFactory::Create();
  // App events at index 0 and progression at index 1 give the row order that the level tests
  // expect. The size is asserted first because the indexing below relies on it.
  ASSERT_EQ(made->analyticsListeners.size(), 2u);
  EXPECT_NE(
      dynamic_cast<CustomAnalytics::FacebookAnalyticsListener*>(made->analyticsListeners[0].get()),
      nullptr);
  EXPECT_NE(
      dynamic_cast<CustomAnalytics::GameAnalyticsListener*>(made->analyticsListeners[1].get()),
      nullptr);
  EXPECT_EQ(&AnalyticsController::listener(), &AnalyticsController::listener()) << "made once";
}

TEST_F(AnalyticsTest, ProgressionEventsForUnlocksAndPurchasesAllStart) {
  Service().gameAnalytics().Initialize();
  ProgressionAnalytics::MachineUnlockedEvent(world, "Drill 2");
  ProgressionAnalytics::SpawnerUpgradeSlotsBought(world, "Pad", 3);
  // An empty name is not rejected; the event id then ends at its underscore.
  ProgressionAnalytics::NPCBought(world, "");
  EXPECT_EQ(Rows(), (Strings{"progression user", "progression Start:Unlocked_Machine_Drill 2",
                             "progression Start:Bought_Upgrader_Pad score=3",
                             "progression Start:Bought_NPC_"}));
}

}  // namespace
}  // namespace delve::game::testing
