/*
 * Runs TweenAnimation components in a headless world and checks the position, scale or alpha they
 * produce after a given time. Tests configure a component, advance the world in fixed
 * quarter-second frames and compare exact values, which works because the curves are linear and
 * the steps are exact in binary. One test goes through TweenSystem directly, and the last checks
 * the field names offered by the component registry.
 */
#include <gtest/gtest.h>

#include "engine/assets/ComponentRegistry.h"
#include "engine/core/World.h"
#include "engine/tween/TweenAlpha.h"
#include "engine/tween/TweenAnimation.h"
#include "engine/tween/TweenRegistration.h"

namespace delve::engine {
namespace {

constexpr float kAnimationFrame = 0.25f;

// Stands in for a component that exposes its alpha through IAlphaTarget, and keeps the value
// public for the checks.
class FakeGroup : public Component, public IAlphaTarget {
 public:
  float GetAlpha() const override { return alpha; }
  void SetAlpha(float a) override { alpha = a; }
  float alpha = 1.0f;
};

class TweenAnimationTest : public ::testing::Test {
 protected:
  // Moves z from 0 to 4 in one second, so each frame adds exactly 1. The fields are set after the
  // component is added but before the first step, and tests may still change them until then.
  TweenAnimation& AddDoor(std::string id = "") {
    auto& door = object.AddComponent<TweenAnimation>();
    door.id = std::move(id);
    door.type = TweenAnimationType::kLocalPosition;
    door.endValue = {0, 0, 4};
    door.duration = 1.0f;
    door.ease = Ease::kLinear;
    door.autoPlay = false;
    return door;
  }
  void Run(float seconds) {
    // The small margin keeps rounding from adding a frame. A time that is no multiple of the frame
    // is rounded up: 0.3 seconds takes two steps.
    for (float t = 0; t < seconds - 1e-4f; t += kAnimationFrame) world.Step(kAnimationFrame);
  }
  float Z() const { return object.transform().localPosition().z; }

  // Declared before object, whose initialiser uses it.
  World world{WorldOptions{.seed = 1, .headless = true}};
  GameObject& object = world.CreateObject("Door");
};

TEST_F(TweenAnimationTest, RestartPlayBackwardsAndReplayWithoutBeingRemoved) {
  TweenAnimation& door = AddDoor();
  Run(0.5f);
  EXPECT_FLOAT_EQ(Z(), 0.0f);  // autoPlay off: waits

  door.DORestart();
  Run(0.5f);
  EXPECT_FLOAT_EQ(Z(), 2.0f);
  // Turns round from the current z of 2 without jumping to an end, so one frame later it is 1.
  door.DOPlayBackwards();  // leaving halfway
  Run(kAnimationFrame);
  EXPECT_FLOAT_EQ(Z(), 1.0f);
  door.DORestart();  // re-entering snaps to the start
  // No frame has run since the restart, so the jump to the start happens within the call.
  EXPECT_FLOAT_EQ(Z(), 0.0f);
  // Twice the duration: the tween has to stop at 4 and hold there.
  Run(2.0f);
  EXPECT_FLOAT_EQ(Z(), 4.0f);
  ASSERT_NE(door.tween(), nullptr);  // completed, still there
  door.DOPlayBackwards();
  Run(0.5f);
  EXPECT_FLOAT_EQ(Z(), 2.0f);
  door.DOPlay();  // resumes the current direction
  // Only half a second of the way back is left; the rest shows that it also stops at the start.
  Run(1.0f);
  EXPECT_FLOAT_EQ(Z(), 0.0f);
  door.DOPlayForward();
  Run(kAnimationFrame);
  EXPECT_FLOAT_EQ(Z(), 1.0f);
}

TEST_F(TweenAnimationTest, AutoPlayStartsByItself) {
  TweenAnimation& door = AddDoor();
  door.autoPlay = true;
  door.loops = 2;
  // The first loop goes to 4 and the second returns to 0, one second each.
  door.loopType = LoopType::kYoyo;
  Run(1.0f);
  EXPECT_FLOAT_EQ(Z(), 4.0f);
  Run(1.0f);
  EXPECT_FLOAT_EQ(Z(), 0.0f);
}

TEST_F(TweenAnimationTest, IdMethodsActOnMatchingComponentsOfTheObject) {
  TweenAnimation& open = AddDoor("open");
  TweenAnimation& grow = object.AddComponent<TweenAnimation>();
  grow.id = "grow";
  grow.type = TweenAnimationType::kScale;
  grow.endValue = {2, 2, 2};
  grow.ease = Ease::kLinear;
  grow.autoPlay = false;
  Run(kAnimationFrame);

  // Called on one component but addressed by id, so the door moves while the scale of the
  // component that received the call stays at 1.
  grow.DORestart("open");
  Run(0.5f);
  EXPECT_FLOAT_EQ(Z(), 2.0f);
  EXPECT_FLOAT_EQ(object.transform().localScale().x, 1.0f);
  open.DORestart("grow");
  Run(0.5f);
  // No duration was set, so half the change after half a second means the default is one second.
  EXPECT_FLOAT_EQ(object.transform().localScale().x, 1.5f);
}

TEST_F(TweenAnimationTest, AlphaFadesTheObjectsAlphaTarget) {
  FakeGroup& group = object.AddComponent<FakeGroup>();
  TweenAnimation& fade = object.AddComponent<TweenAnimation>();
  fade.type = TweenAnimationType::kAlpha;
  fade.endValue = {0, 0, 0};
  fade.ease = Ease::kLinear;
  fade.duration = 1.0f;
  // Nothing starts this tween and autoPlay is left alone, so it also shows that playing by itself
  // is the default.
  Run(0.5f);
  EXPECT_FLOAT_EQ(group.alpha, 0.5f);
}

TEST_F(TweenAnimationTest, AlphaOfARegisteredTypeWithoutTheInterface) {
  struct Plain : Component {
    float opacity = 1.0f;
  };
  // The getter and setter let the fade reach a type that does not implement IAlphaTarget.
  world.Get<TweenAlpha>().Register<Plain>([](const Plain& p) { return p.opacity; },
                                          [](Plain& p, float a) { p.opacity = a; });
  Plain& plain = object.AddComponent<Plain>();
  ASSERT_NE(world.Get<TweenSystem>().Fade(object, 0.0f, 1.0f), nullptr);
  Run(1.0f);
  EXPECT_NEAR(plain.opacity, 0.0f, 1e-6f);
}

TEST_F(TweenAnimationTest, DestroyingTheComponentKillsItsTween) {
  TweenAnimation& door = AddDoor();
  door.autoPlay = true;
  Run(0.5f);
  world.Destroy(&door);  // at the end of the next frame
  Run(1.0f);
  // z is 2 when Destroy is called. The component still runs for one more frame, reaching 3, and
  // the remaining frames change nothing; a surviving tween would have reached 4.
  EXPECT_FLOAT_EQ(Z(), 3.0f);
  EXPECT_EQ(world.Get<TweenSystem>().ActiveCount(), 0u);
}

TEST(TweenRegistrationTest, FieldsAreRegisteredByMemberName) {
  ComponentRegistry registry;
  RegisterTweenComponents(registry);
  const TypeInfo* info = registry.FindComponent("TweenAnimation");
  ASSERT_NE(info, nullptr);
  // These are the names looked up in the registry. The animation kind is registered as
  // "tweenType", although the C++ member is called type.
  for (const char* field : {"id", "tweenType", "endValue", "duration", "ease", "loops", "loopType",
                            "isRelative", "isFrom", "delay", "autoPlay", "autoKill", "target"}) {
    EXPECT_NE(info->FindField(field), nullptr) << field;
  }
}

}  // namespace
}  // namespace delve::engine
