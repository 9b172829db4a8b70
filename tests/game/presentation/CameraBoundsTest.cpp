/*
 * Checks that a follow camera is held inside a rectangle on x and z, and that a shake moves it
 * only for a while. The fixture puts the follow camera and its bounds on one rig, and CameraFor()
 * moves the target, steps one frame and returns where the rig ended up. Other tests call the
 * bounds callback directly, or add a shake component and compare against the resting position.
 */
#include <gtest/gtest.h>

#include "engine/camera/VirtualCamera.h"
#include "engine/core/World.h"
#include "game/presentation/CameraShake.h"
#include "game/presentation/CameraXZMaxPosition.h"

namespace delve::game {
namespace {

using engine::Vec2;
using engine::Vec3;

// A rigid follow camera 9 up and 6 behind its target, clamped to x, z in [-10, 10].
struct CameraBoundsTest : testing::Test {
  engine::World world;
  engine::GameObject& target = world.CreateObject("Player");
  engine::GameObject& rig = world.CreateObject("Camera");
  engine::VirtualCamera& vcam = rig.AddComponent<engine::VirtualCamera>();
  // The fixture sets no limits, so the first tests run on the component's own defaults.
  CameraXZMaxPosition& bounds = rig.AddComponent<CameraXZMaxPosition>();

  void SetUp() override {
    vcam.follow = &target;
    vcam.offset = {0, 9, -6};
    // Zero damping lets the camera arrive in a single step, so an expected position is simply
    // target plus offset, then clamped. A target at (25, 0, 2) gives (25, 9, -4), which becomes
    // (10, 9, -4).
    vcam.damping = {0, 0, 0};
  }
  Vec3 CameraFor(Vec3 targetAt) {
    target.transform().SetPosition(targetAt);
    world.Step(1.0f / 60);
    return rig.transform().position();
  }
};

TEST_F(CameraBoundsTest, TheCameraStaysOnTheNearestEdgeOfTheBounds) {
  const struct {
    Vec3 target, camera;
  } cases[] = {
      {{1, 0, 2}, {1, 9, -4}},         // inside: untouched
      {{25, 0, 2}, {10, 9, -4}},       // beyond max x
      {{-30, 0, -20}, {-10, 9, -10}},  // beyond a corner
      {{3, 5, 40}, {3, 14, 10}},       // height is never clamped
  };
  for (const auto& c : cases) EXPECT_EQ(CameraFor(c.target), c.camera) << c.target.x;

  // New bounds hold from the next update, with no easing.
  bounds.SetXAndZ({40, 60}, {-5, 5});
  EXPECT_EQ(bounds.X_MinMax, Vec2(40, 60));
  // Unclamped this would be (0, 9, -6); x rises to its new minimum of 40 and z to -5.
  EXPECT_EQ(CameraFor({0, 0, 0}), Vec3(40, 9, -5));
}

TEST_F(CameraBoundsTest, OnlyTheBodyStageIsClamped) {
  // The callback gets a position outside both ranges at every other stage and must leave it alone.
  for (const engine::CameraStage stage :
       {engine::CameraStage::kAim, engine::CameraStage::kNoise, engine::CameraStage::kFinalize}) {
    engine::CameraState state;
    state.rawPosition = {50, 3, -50};
    bounds.PostPipelineStageCallback(vcam, stage, state, 0.1f);
    EXPECT_EQ(state.rawPosition, Vec3(50, 3, -50));
  }
  engine::CameraState state;
  state.rawPosition = {50, 3, -50};
  bounds.PostPipelineStageCallback(vcam, engine::CameraStage::kBody, state, 0.1f);
  EXPECT_EQ(state.rawPosition, Vec3(10, 3, -10));
}

}  // namespace
}  // namespace delve::game

namespace delve::game {
namespace {

TEST_F(CameraBoundsTest, AShakeFadesBackToTheCameraAndNoneWhileAMenuIsOpen) {
  auto& shake = rig.AddComponent<CameraShake>();
  engine::GameObject& menu = world.CreateObject("Win Panel");
  menu.SetActive(false);
  shake.menus = {&menu};
  const Vec3 rest = CameraFor({1, 0, 2});
  CameraShake::Kick(world, CameraShake::kBlast);
  float moved = 0.0f;
  // Keeps the largest offset over ten frames, since a single frame could catch the shake near its
  // centre.
  for (int i = 0; i < 10; ++i) moved = std::max(moved, glm::length(CameraFor({1, 0, 2}) - rest));
  EXPECT_GT(moved, 0.05f);
  EXPECT_LE(moved, CameraShake::kBlast * 1.2f);
  for (int i = 0; i < 30; ++i) CameraFor({1, 0, 2});
  // Compared exactly, so a shake that left any offset behind would fail here.
  EXPECT_EQ(CameraFor({1, 0, 2}), rest) << "back exactly where it belongs";

  // A weaker kick does not cut a strong one short.
  shake.Shake(CameraShake::kBlast);
  shake.Shake(CameraShake::kBlockBreak);
  EXPECT_EQ(shake.amplitude(), CameraShake::kBlast);

  // Opened while the strong shake is still set, so the menu has to silence a running shake as well
  // as the new kick below.
  menu.SetActive(true);
  for (int i = 0; i < 30; ++i) CameraFor({1, 0, 2});
  CameraShake::Kick(world, CameraShake::kBlast);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(CameraFor({1, 0, 2}), rest) << "no shake in a menu";
}

}  // namespace
}  // namespace delve::game
