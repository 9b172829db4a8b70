/*
 * Checks the presentation effects by stepping small worlds at a fixed 1/60 s and reading back
 * material properties, heights and particle counts. The wipe and mask tests each build their own
 * world, while the touch tests share a fixture whose prop carries a one-second tween and whose two
 * colliders lie on different layers. No touch comes from physics here: the tests call the trigger
 * and collision handlers directly, then step frames so that the tween or the particles can
 * advance. Since time moves only through World::Step, frame counts turn straight into expected
 * values.
 */
#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collision.h"
#include "engine/tween/TweenAnimation.h"
#include "game/presentation/CircleWipeController.h"
#include "game/presentation/CutOutMaskUI.h"
#include "game/presentation/PlayParticlesOnTouch.h"
#include "game/presentation/PlayTweenOnTouch.h"

namespace delve::game {
namespace {

using engine::Vec3;

constexpr float kDt = 1.0f / 60;

TEST(CircleWipe, OpensAtStartAndAFadeOutEndsExactlyOnZeroAFrameAfterItsDuration) {
  engine::World world;
  auto& wipe = world.CreateObject("Camera").AddComponent<CircleWipeController>();
  // The material is read only after a step, because the component pushes its properties once per
  // frame.
  world.Step(kDt);
  EXPECT_EQ(wipe._radius, 2.0f);
  EXPECT_EQ(wipe.material.GetFloat("_Radius"), 2.0f);
  EXPECT_EQ(wipe.material.shader(), CircleWipeController::kShaderName);

  wipe.FadeOut();
  // Holds the radius before the fade has moved, so radii[n] is the value after n frames.
  std::vector<float> radii = {wipe._radius};
  for (int frame = 0; frame < 70; ++frame) {
    world.Step(kDt);
    radii.push_back(wipe.material.GetFloat("_Radius"));
  }
  EXPECT_EQ(radii[0], 2.0f);
  // The radius falls from 2 to 0 in one second, which is 2/60 = 1/30 per frame. After 30 frames it
  // has lost 1.0.
  EXPECT_NEAR(radii[1], 2.0f - 1.0f / 30, 1e-5f);
  EXPECT_NEAR(radii[30], 1.0f, 1e-4f);
  // The search is for an exact 0.0f, so a fade that stopped at a tiny remainder would fail here.
  const auto zero = std::find(radii.begin(), radii.end(), 0.0f);
  ASSERT_NE(zero, radii.end());
  const long frames = zero - radii.begin();
  // Sixty float additions of 1/60 can land just short of one second, so the end may come on frame
  // 60 or 61.
  EXPECT_GE(frames, 60);
  EXPECT_LE(frames, 61);
  for (auto it = zero; it != radii.end(); ++it) EXPECT_EQ(*it, 0.0f) << "ended and stays covered";

  // Opening again, with the other properties pushed as they are.
  wipe._duration = 0.5f;
  wipe._horizontal = 9;
  wipe._verical = 16;
  wipe._offset = {0.1f, -0.2f};
  wipe.FadeIn();
  // Half a second is 30 frames, and one more leaves room for the same rounding at the end.
  for (int frame = 0; frame < 31; ++frame) world.Step(kDt);
  EXPECT_EQ(wipe.material.GetFloat("_Radius"), 2.0f);
  // The speed follows the vertical value, which is the larger of the two both here (16 against 9)
  // and in the next test (960 against 540).
  EXPECT_EQ(wipe.material.GetFloat("_RadiusSpeed"), 16.0f);
  EXPECT_EQ(wipe.material.GetFloat("_Horizontal"), 9.0f);
  EXPECT_EQ(wipe.material.GetFloat("_Vertical"), 16.0f);
  EXPECT_EQ(wipe.material.GetVector("_Offset"), engine::Vec4(0.1f, -0.2f, 0, 0));
  EXPECT_EQ(wipe.material.GetColor("_FadeColour"), (engine::Color{0, 0, 0, 1}));
}

// The properties are pushed every frame, not only while a fade runs: the scene transition moves
// the circle onto the miner between fades.
TEST(CircleWipe, EveryFramePushesItsPropertiesWithoutAFade) {
  engine::World world;
  auto& wipe = world.CreateObject("Camera").AddComponent<CircleWipeController>();
  world.Step(kDt);
  wipe._horizontal = 540;
  wipe._verical = 960;
  wipe._offset = {0.25f, 0.5f};
  // With no fade running, nothing overwrites a radius set by hand, so it must reach the material
  // unchanged.
  wipe._radius = 1.5f;
  world.Step(kDt);
  EXPECT_EQ(wipe.material.GetFloat("_Horizontal"), 540.0f);
  EXPECT_EQ(wipe.material.GetFloat("_Vertical"), 960.0f);
  EXPECT_EQ(wipe.material.GetFloat("_RadiusSpeed"), 960.0f);
  EXPECT_EQ(wipe.material.GetFloat("_Radius"), 1.5f);
  EXPECT_EQ(wipe.material.GetVector("_Offset"), engine::Vec4(0.25f, 0.5f, 0, 0));
}

TEST(CutOutMask, EveryRequestGetsAFreshCopyAskingForTheNotEqualTest) {
  engine::World world;
  auto& image = world.CreateObject("Overlay").AddComponent<CutOutMaskUI>();
  image.material.SetInt("_Other", 4);
  engine::UiMaterial first = image.GetMaterialForRendering();
  // 6 is the not-equal comparison that the test's name speaks of. The unrelated _Other value must
  // survive the copying.
  EXPECT_EQ(first.GetInt(engine::UiMaterial::kStencilComp), 6);
  EXPECT_EQ(first.GetInt("_Other"), 4);
  // Spoils the returned copy on purpose: the next request must still answer 6, which it could not
  // if both shared one material.
  first.SetInt(engine::UiMaterial::kStencilComp, 3);
  EXPECT_EQ(image.GetMaterialForRendering().GetInt(engine::UiMaterial::kStencilComp), 6);
  EXPECT_FALSE(image.material.ints.count(engine::UiMaterial::kStencilComp)) << "nothing cached";
}

// A prop with a one-second linear rise, and two objects that may touch it.
struct TouchProps : testing::Test {
  static constexpr int kPlayerLayer = 8;
  // Must stay the first member after the constant: the references below are initialised from it in
  // declaration order, and the components from the objects above them.
  engine::World world;
  engine::GameObject& prop = world.CreateObject("Crystal");
  engine::GameObject& miner = world.CreateObject("Miner");
  engine::GameObject& other = world.CreateObject("Gem");
  engine::TweenAnimation& tween = prop.AddComponent<engine::TweenAnimation>();
  PlayTweenOnTouch& touch = prop.AddComponent<PlayTweenOnTouch>();
  engine::Collider& minerCollider = miner.AddComponent<engine::BoxCollider>();
  engine::Collider& otherCollider = other.AddComponent<engine::BoxCollider>();

  void SetUp() override {
    miner.SetLayer(kPlayerLayer);
    // Bit 12 is not in the mask 1 << 8, so this object's touches must be ignored.
    other.SetLayer(12);
    tween.type = engine::TweenAnimationType::kLocalPosition;
    tween.endValue = {0, 1, 0};
    tween.duration = 1;
    tween.ease = engine::Ease::kLinear;
    // Without this the prop could rise by itself, and a height above zero would no longer prove
    // that a touch started it.
    tween.autoPlay = false;
    touch.animation = &tween;
    touch.targetLM = 1 << kPlayerLayer;
    world.Step(kDt);
  }
  // The tween runs from 0 to 1, so the height is also the share of the tween that has been played.
  float Height() const { return prop.transform().localPosition().y; }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) world.Step(kDt);
  }
};

TEST_F(TouchProps, LeavingHalfwayPlaysBackFromThereAndANewTouchRestarts) {
  touch.OnTriggerEnter(otherCollider);  // not a layer of the mask
  Frames(10);
  EXPECT_EQ(Height(), 0.0f);

  touch.OnTriggerEnter(minerCollider);
  // 30 frames are 0.5 s of a linear one-second rise, hence 0.5. The tolerance of 0.02 allows for
  // one frame, about 0.017.
  Frames(30);
  const float half = Height();
  EXPECT_NEAR(half, 0.5f, 0.02f);
  touch.OnTriggerExit(minerCollider);
  Frames(1);
  EXPECT_LT(Height(), half);
  EXPECT_GT(Height(), half - 0.05f) << "backwards from where it was, not from the end";
  // Eleven frames back from 0.5 leave the prop near 0.32, well clear of the ground, so the snap to
  // zero by the next touch can be told apart from a rewind that had already finished.
  Frames(10);
  touch.OnTriggerEnter(minerCollider);  // snaps to the beginning and plays forward
  // No frame is stepped in between: the snap happens inside the handler itself.
  EXPECT_NEAR(Height(), 0.0f, 1e-4f);
  Frames(60);
  EXPECT_NEAR(Height(), 1.0f, 1e-4f);
  // Lets the finished tween rest at its end for half a second. The exit after it must still find a
  // tween to play backwards.
  Frames(30);
  touch.OnTriggerExit(minerCollider);
  // Ten frames more than the full way down needs.
  Frames(70);
  EXPECT_NEAR(Height(), 0.0f, 1e-4f);
  EXPECT_NE(tween.tween(), nullptr) << "a tween played backwards to its start is kept";
}

TEST_F(TouchProps, ContactModeIgnoresTriggersAndTriggerModeIgnoresContacts) {
  engine::Collision contact;
  // Only the touching object is filled in; the contact handler has to find the layer through it.
  contact.gameObject = &miner;
  touch.OnCollisionEnter(contact);
  Frames(20);
  EXPECT_EQ(Height(), 0.0f);

  touch.CheckOnContact = true;
  touch.OnTriggerEnter(minerCollider);
  Frames(20);
  EXPECT_EQ(Height(), 0.0f);
  touch.OnCollisionEnter(contact);
  Frames(20);
  // 20 frames forward give about 0.33.
  EXPECT_GT(Height(), 0.2f);
  touch.OnTriggerExit(minerCollider);
  Frames(1);
  EXPECT_GT(Height(), 0.3f) << "a trigger exit does not play it back in contact mode";
}

TEST_F(TouchProps, ParticlesBurstAfreshOnEveryMatchingTouch) {
  auto& effect = prop.AddComponent<engine::ParticleSystem>();
  effect.playOnAwake = false;
  effect.looping = false;
  // With no steady rate and no looping, the burst of five is the only source of particles, so the
  // count shows exactly what a touch emitted.
  effect.rateOverTime = 0;
  effect.bursts = {{0.0f, 5}};
  // Two seconds outlast the few frames stepped in this test, so a lower count can only come from
  // clearing, not from particles dying.
  effect.startLifetime = {2, 2};
  auto& burst = prop.AddComponent<PlayParticlesOnTouch>();
  burst.particles = &effect;
  burst.targetLM = 1 << kPlayerLayer;
  Frames(1);
  // Starts the counting from a stopped, empty system, whatever the first frame did.
  effect.Stop();
  effect.Clear();
  burst.OnTriggerEnter(otherCollider);
  Frames(2);
  EXPECT_EQ(effect.particleCount(), 0);
  burst.OnTriggerEnter(minerCollider);
  Frames(2);
  EXPECT_EQ(effect.particleCount(), 5);
  burst.OnTriggerEnter(minerCollider);  // cleared, then burst again: not ten
  Frames(2);
  EXPECT_EQ(effect.particleCount(), 5);

  burst.CheckOnContact = true;
  // Empties the system so that a count of zero shows the trigger was ignored in contact mode.
  effect.Clear();
  burst.OnTriggerEnter(minerCollider);
  Frames(2);
  EXPECT_EQ(effect.particleCount(), 0);
  engine::Collision contact;
  contact.gameObject = &miner;
  burst.OnCollisionEnter(contact);
  Frames(2);
  EXPECT_EQ(effect.particleCount(), 5);
}

}  // namespace
}  // namespace delve::game
