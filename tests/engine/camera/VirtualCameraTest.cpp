/*
 * Steps a World frame by frame and compares where the virtual camera ends up with positions worked
 * out by hand. The fixture ties a player, a camera object and a rig together, and each test moves
 * the player or changes a setting, then calls Run so that the change takes effect. Position
 * follows player plus offset, passes through extensions at the body stage, and lands on the camera
 * object. Tests that want the goal at once call Snap before a single frame; the others let damping
 * work.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/assets/ComponentRegistry.h"
#include "engine/camera/CameraRegistration.h"
#include "engine/camera/CameraSystem.h"
#include "engine/camera/VirtualCamera.h"
#include "engine/camera/VirtualCameraExtension.h"
#include "engine/core/World.h"

namespace delve::engine {
namespace {

// Keeps X and Z inside a rectangle at the body stage, like the game's camera bounds.
class ClampXZ : public VirtualCameraExtension {
 public:
  // Records every stage before the early return, so a test can check the order of calls. The state
  // is changed in place, so the stages after the body start from the clamped position.
  void PostPipelineStageCallback(VirtualCamera&, CameraStage stage, CameraState& state,
                                 float) override {
    stages.push_back(stage);
    if (stage != CameraStage::kBody) return;
    state.rawPosition.x = std::clamp(state.rawPosition.x, xMin, xMax);
    state.rawPosition.z = std::clamp(state.rawPosition.z, zMin, zMax);
  }
  float xMin = -2, xMax = 2, zMin = -10, zMax = 10;
  std::vector<CameraStage> stages;
};

// The references are initialized from world, so world has to stay declared first; it owns the
// objects they point to. The constructor body runs after all of them exist.
class VirtualCameraTest : public ::testing::Test {
 protected:
  VirtualCameraTest() {
    vcam.follow = &player;
    vcam.camera = &cameraObject;
    vcam.offset = {0, 9, -6};
    vcam.damping = {0.5f, 0.5f, 0.5f};
  }
  // Rounds to whole frames, as float division may fall just short of one: 0.1 s at 1/60 gives 6
  // frames, 0.25 s gives 15.
  void Run(float seconds, float frame = 1.0f / 60) {
    const int frames = static_cast<int>(seconds / frame + 0.5f);
    for (int i = 0; i < frames; ++i) world.Step(frame);
  }
  Vec3 CameraPosition() const { return cameraObject.transform().position(); }

  World world{WorldOptions{.seed = 1, .headless = true}};
  GameObject& player = world.CreateObject("Player");
  GameObject& cameraObject = world.CreateObject("Main Camera");
  GameObject& rig = world.CreateObject("CameraRig");
  VirtualCamera& vcam = rig.AddComponent<VirtualCamera>();
};

TEST_F(VirtualCameraTest, DampedFollowConvergesAtTheSameRateForAnyFrameRate) {
  Run(0.1f);
  EXPECT_NEAR(glm::distance(CameraPosition(), Vec3(0, 9, -6)), 0.0f, 1e-5f);  // snapped at start

  player.transform().SetPosition({10, 0, 4});
  Run(0.25f);
  // An exponential approach with 1% of the gap left after 0.5 s has 10% left after 0.25 s, which
  // puts x near 9, within the bounds below.
  const Vec3 halfway = CameraPosition();
  EXPECT_GT(halfway.x, 5.0f);
  EXPECT_LT(halfway.x, 10.0f);
  Run(0.25f);  // the damping time: 99% of the gap closed
  EXPECT_NEAR(CameraPosition().x, 9.9f, 0.01f);
  // The goal is 4 - 6 = -2, so z starts at -6 with a gap of 4 and reaches -2.04.
  EXPECT_NEAR(CameraPosition().z, -6.0f + 0.99f * 4.0f, 0.01f);
  Run(2.0f);
  EXPECT_NEAR(glm::distance(CameraPosition(), Vec3(10, 9, -2)), 0.0f, 1e-3f);

  // Same move at 30 frames per second lands on the same point.
  World other{WorldOptions{.seed = 1, .headless = true}};
  GameObject& p2 = other.CreateObject("Player");
  VirtualCamera& v2 = other.CreateObject("Rig").AddComponent<VirtualCamera>();
  v2.follow = &p2;
  v2.damping = vcam.damping;
  // The first step places the camera at its target without damping. It must come before the move,
  // or there would be no gap left to close.
  other.Step(1.0f / 30);
  p2.transform().SetPosition({10, 0, 4});
  for (int i = 0; i < 15; ++i) other.Step(1.0f / 30);
  // This rig has no camera object, so the result is read from its state.
  EXPECT_NEAR(v2.state().rawPosition.x, 9.9f, 0.01f);
}

TEST_F(VirtualCameraTest, FixedLookDownOrLookAtTheTarget) {
  Run(0.1f);
  EXPECT_NEAR(AngleBetween(cameraObject.transform().rotation(), EulerToQuat({57, 0, 0})), 0.0f,
              1e-3f);
  vcam.aimMode = CameraAimMode::kLookAtTarget;
  player.transform().SetPosition({3, 0, 0});
  vcam.Snap();
  Run(1.0f / 60);
  // With the camera at (3, 9, -6) and the player at (3, 0, 0), the view must run along (0, -9, 6);
  // a dot product of 1 means both directions agree.
  const Vec3 toPlayer = glm::normalize(player.transform().position() - CameraPosition());
  EXPECT_NEAR(glm::dot(cameraObject.transform().forward(), toPlayer), 1.0f, 1e-4f);
}

TEST_F(VirtualCameraTest, ExtensionClampsXZAtTheBodyStageOnly) {
  ClampXZ& clamp = rig.AddComponent<ClampXZ>();
  player.transform().SetPosition({1, 0, 0});
  Run(0.1f);
  EXPECT_NEAR(glm::distance(CameraPosition(), Vec3(1, 9, -6)), 0.0f, 1e-5f);  // inside: as is
  EXPECT_NEAR(AngleBetween(cameraObject.transform().rotation(), EulerToQuat({57, 0, 0})), 0.0f,
              1e-3f);

  player.transform().SetPosition({50, 3, 20});
  vcam.Snap();
  Run(1.0f / 60);
  // Player plus offset is (50, 12, 14); X is cut to 2 and Z to 10.
  EXPECT_NEAR(glm::distance(CameraPosition(), Vec3(2, 12, 10)), 0.0f, 1e-5f);  // Y untouched
  const std::vector<CameraStage> oneUpdate(clamp.stages.end() - 4, clamp.stages.end());
  EXPECT_EQ(oneUpdate, (std::vector<CameraStage>{CameraStage::kBody, CameraStage::kAim,
                                                 CameraStage::kNoise, CameraStage::kFinalize}));

  // Inside again, or with the extension off, the position is left alone.
  player.transform().SetPosition({-1, 0, 0});
  vcam.Snap();
  Run(1.0f / 60);
  EXPECT_NEAR(CameraPosition().x, -1.0f, 1e-5f);
  clamp.SetEnabled(false);
  player.transform().SetPosition({30, 0, 0});
  vcam.Snap();
  Run(1.0f / 60);
  EXPECT_NEAR(CameraPosition().x, 30.0f, 1e-5f);
}

TEST_F(VirtualCameraTest, ExtensionAddedLaterTakesPart) {
  Run(0.1f);
  ClampXZ& clamp = rig.AddComponent<ClampXZ>();
  clamp.xMax = 0.5f;
  player.transform().SetPosition({5, 0, 0});
  Run(2.0f);
  // The damped goal is x = 5, so the camera passes the narrowed limit of 0.5 and is held there.
  EXPECT_NEAR(CameraPosition().x, 0.5f, 1e-5f);
}

TEST_F(VirtualCameraTest, TeleportedTargetIsFollowedWithoutGliding) {
  Run(0.1f);
  player.transform().SetPosition({-120, 0, 0});
  // Takes the distance moved, not the new place; both are -120 here because the player started at
  // the origin. Without the call, one damped frame would cover only part of the way.
  world.Get<CameraSystem>().OnTargetWarped(player, {-120, 0, 0});
  Run(1.0f / 60);
  EXPECT_NEAR(glm::distance(CameraPosition(), Vec3(-120, 9, -6)), 0.0f, 1e-4f);
}

TEST_F(VirtualCameraTest, NoiseShakesAroundTheBodyDeterministically) {
  vcam.noiseAmplitude = 0.2f;
  Run(0.5f);
  const Vec3 shaken = CameraPosition();
  EXPECT_GT(glm::distance(shaken, Vec3(0, 9, -6)), 1e-3f);
  // 1.8 lies just above the square root of 3, the length of a shake that reaches 1 on all three
  // axes.
  EXPECT_LE(glm::distance(shaken, Vec3(0, 9, -6)), 0.2f * 1.8f);
  // The shake stays out of the raw position, so it cannot build up from frame to frame.
  EXPECT_EQ(vcam.state().rawPosition, Vec3(0, 9, -6));
}

TEST_F(VirtualCameraTest, WithoutACameraObjectItMovesItself) {
  vcam.camera = nullptr;
  player.transform().SetPosition({4, 0, 0});
  vcam.Snap();
  Run(1.0f / 60);
  EXPECT_NEAR(glm::distance(rig.transform().position(), Vec3(4, 9, -6)), 0.0f, 1e-5f);
}

TEST(CameraRegistrationTest, FieldsAreRegisteredByMemberName) {
  ComponentRegistry registry;
  RegisterCameraComponents(registry);
  const TypeInfo* info = registry.FindComponent("VirtualCamera");
  ASSERT_NE(info, nullptr);
  for (const char* f : {"follow", "lookAt", "camera", "offset", "damping", "aimMode",
                        "fixedEulerAngles", "noiseAmplitude"})
    EXPECT_NE(info->FindField(f), nullptr) << f;
}

}  // namespace
}  // namespace delve::engine
