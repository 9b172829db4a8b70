// --level across reloads of the game room: a lost level is retried on the level asked for, a won
// one moves on to the next, and the saved progress names neither until a level is won.
#include <gtest/gtest.h>

#include <memory>

#include "app/Session.h"
#include "engine/storage/MemoryPreferenceStore.h"
#include "game/core/GameAction.h"
#include "game/levels/LevelManager.h"

namespace delve::app {
namespace {

class LevelOverride : public testing::Test {
 protected:
  void SetUp() override {
    options_.mode = Options::Mode::kHeadless;
    options_.assetsDir = DELVE_ASSETS_DIR;
    options_.level = 3;
    options_.frames = 3;
    store_ = std::make_shared<engine::MemoryPreferenceStore>();
    session_ = std::make_unique<Session>(options_, store_);
    session_->Start();
    session_->RunHeadless();
  }
  // The level the game room plays now (0-based), after a few frames.
  int Played() {
    session_->RunHeadless();
    auto* levels = session_->world().FindObjectOfType<game::LevelManager>();
    return levels != nullptr ? levels->currentLevelIndex : -1;
  }
  game::LevelManager& Levels() { return *session_->world().FindObjectOfType<game::LevelManager>(); }

  Options options_;
  std::shared_ptr<engine::MemoryPreferenceStore> store_;
  std::unique_ptr<Session> session_;
};

TEST_F(LevelOverride, ALostLevelIsRetriedOnTheLevelAsked) {
  ASSERT_EQ(Played(), 3);
  for (int attempt = 0; attempt < 2; ++attempt) {
    game::GameAction::LevelFailed.Raise();
    Levels().StartTheSameLevel();
    EXPECT_EQ(Played(), 3) << "retry " << attempt + 1;
  }
  EXPECT_EQ(store_->GetInt("current_level_index", 0), 0);
}

TEST_F(LevelOverride, AWinMovesOnAndEndsTheOverride) {
  game::GameAction::LevelWon.Raise();
  Levels().StartNextLevel();
  EXPECT_EQ(Played(), 4);
  EXPECT_EQ(store_->GetInt("current_level_index", 0), 4);
  // Lost after that, the level is retried from the saved progress.
  game::GameAction::LevelFailed.Raise();
  Levels().StartTheSameLevel();
  EXPECT_EQ(Played(), 4);
}

}  // namespace
}  // namespace delve::app
