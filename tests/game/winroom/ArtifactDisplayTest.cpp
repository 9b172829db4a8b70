// The win room's artifact display and the artifacts' idle motion.
#include <gtest/gtest.h>

#include <string>

#include "game/winroom/ArtefactManager.h"
#include "game/winroom/ArtifactsInWinRoomManager.h"
#include "tests/game/winroom/WinRoomFixture.h"

namespace delve::game {
namespace {

using engine::Vec3;

class WinRoomArtifacts : public testing::WinRoomTest {
 protected:
  engine::GameObject& Artifact(const std::string& tag, Vec3 at) {
    engine::GameObject& a = world.CreateObject(tag, display);
    a.SetTag(tag);
    a.transform().SetLocalPosition(at);
    return a;
  }
  void SetRecord(const std::string& tag, int value) {
    engine::Preferences::Of(world).SetInt(tag, value);
  }

  engine::GameObject* display = &world.CreateObject("Artifacts");
};

TEST_F(WinRoomArtifacts, ShowsEarlierPickupsAtStartAndNewOnesOnUnlockNeverHidingAgain) {
  SetRecord("Artifact_Crown", 1);
  SetRecord("Artifact_Crystal", 2);  // any nonzero record counts at start
  engine::GameObject& crown = Artifact("Artifact_Crown", Vec3(-3, 1.5f, 0));
  engine::GameObject& goblet = Artifact("Artifact_Goblet", Vec3(0, 1.5f, 0));
  engine::GameObject& crystal = Artifact("Artifact_Crystal", Vec3(3, 1.5f, 0));
  engine::GameObject& gone = Artifact("Artifact_Gone", Vec3(6, 1.5f, 0));
  auto& manager = display->AddComponent<ArtifactsInWinRoomManager>();
  Frames(1);

  ASSERT_EQ(manager.artifacts.size(), 4u);
  EXPECT_EQ(manager.artifacts[1].get(), &goblet);  // sibling order
  EXPECT_TRUE(crown.activeSelf());
  EXPECT_FALSE(goblet.activeSelf());
  EXPECT_TRUE(crystal.activeSelf());
  EXPECT_FALSE(gone.activeSelf());

  SetRecord("Artifact_Goblet", 1);
  Frames(1);
  EXPECT_FALSE(goblet.activeSelf());  // shown on the event, not by polling
  world.Destroy(&gone);
  Frames(1);
  SetRecord("Artifact_Crown", 0);
  SetRecord("Artifact_Crystal", 2);
  GameAction::ArtifactUnlocked.Raise();
  EXPECT_TRUE(goblet.activeSelf());
  EXPECT_TRUE(crown.activeSelf());  // nothing is hidden again
  EXPECT_TRUE(crystal.activeSelf());

  // Only an exact 1 unlocks on the event.
  crystal.SetActive(false);
  GameAction::ArtifactUnlocked.Raise();
  EXPECT_FALSE(crystal.activeSelf());

  world.Destroy(display);
  Frames(1);
  EXPECT_FALSE(GameAction::ArtifactUnlocked.HasSubscribers());
}

TEST_F(WinRoomArtifacts, AnArtifactHoversAndTurnsFromWhereItStandsWhenFirstShown) {
  // As a template builds it: the display's components before its children's.
  display->AddComponent<ArtifactsInWinRoomManager>();
  display->transform().SetPosition(Vec3(-125, 0, 2));
  engine::GameObject& goblet = Artifact("Artifact_Goblet", Vec3(0, 1.5f, 0));
  auto& motion = goblet.AddComponent<ArtefactManager>();
  motion.YOffset = 0.5f;
  Seconds(1.0f);
  EXPECT_FALSE(motion.HasStarted());  // hidden: no motion yet

  engine::Preferences::Of(world).SetInt("Artifact_Goblet", 1);
  GameAction::ArtifactUnlocked.Raise();
  Frames(1);
  ASSERT_TRUE(motion.HasStarted());
  const Vec3 base(-125, 1.5f, 2);
  EXPECT_NEAR(glm::length(motion.basePosition - base), 0.0f, 1e-5f);

  auto y = [&] { return goblet.transform().position().y - base.y; };
  auto yaw = [&] { return goblet.transform().eulerAngles().y; };
  Seconds(0.5f);
  EXPECT_GT(y(), 0.25f);  // the default ease is quick out of the start
  EXPECT_LT(y(), 0.5f);
  EXPECT_NEAR(yaw(), 45.0f, 2.0f);  // linear: 180 degrees per 2 s
  Seconds(0.5f);
  EXPECT_NEAR(y(), 0.5f, 0.02f);  // top of the hover (one frame late at most)
  Seconds(1.0f);
  EXPECT_NEAR(y(), 0.0f, 0.02f);  // and back down: yoyo
  EXPECT_NEAR(yaw(), 180.0f, 2.0f);
  Seconds(1.0f);
  EXPECT_NEAR(y(), 0.5f, 0.02f);
  EXPECT_NEAR(yaw(), 270.0f, 2.0f);  // each loop continues the turn
  EXPECT_NEAR(goblet.transform().position().x, base.x, 1e-4f);
}

}  // namespace
}  // namespace delve::game
