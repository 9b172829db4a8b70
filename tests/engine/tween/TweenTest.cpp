/*
 * Steps a headless world in fixed quarter-second frames and checks the values that tweens write to
 * transforms and plain floats. Most tests start a tween, chain its settings before the first step,
 * then alternate Run with expectations. Tweens advance only inside Run, while Restart and
 * Kill(true) write their value at once. Expected numbers follow from elapsed time over duration,
 * so changing the frame length or a duration means working them out again.
 */
#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "engine/tween/Tween.h"
#include "engine/tween/TweenSystem.h"

namespace delve::engine {
namespace {

// Quarter-second frames keep every sample exact in float arithmetic.
constexpr float kFrame = 0.25f;

class TweenTest : public ::testing::Test {
 protected:
  // The small slack stops rounding in t from adding a frame: Run(0.5f) steps at t = 0 and 0.25 and
  // ends there. A time that is no multiple of the frame rounds up, so 0.3 takes two steps.
  void Run(float seconds) {
    for (float t = 0; t < seconds - 1e-4f; t += kFrame) world.Step(kFrame);
  }
  float X() const { return object.transform().localPosition().x; }

  // Must stay first: members are built in order, and the two references below are taken from the
  // world.
  World world{WorldOptions{.seed = 1, .headless = true}};
  TweenSystem& tweens = world.Get<TweenSystem>();
  GameObject& object = world.CreateObject("Object");
};

TEST_F(TweenTest, DefaultEaseIsOutQuad) {
  float v = 0.0f;
  // No ease is set. Out-quad gives 1 - (1 - t)^2, so half the time yields 1 - 0.25 = 0.75, where
  // linear would yield 0.5.
  tweens.Float([&] { return v; }, [&](float x) { v = x; }, 1.0f, 1.0f);
  Run(0.5f);
  EXPECT_FLOAT_EQ(v, 0.75f);
  Run(0.5f);
  EXPECT_FLOAT_EQ(v, 1.0f);
}

TEST_F(TweenTest, TwoYoyoLoopsGoOutAndBackThenComplete) {
  object.transform().SetLocalScale(Vec3(1.0f));
  int completions = 0;
  auto tween = tweens.Scale(object.transform(), Vec3(1.0f), 1.0f);
  // Relative makes the end 1 + 1 = 2. The second loop runs back to 1, so the eight frames below
  // cover both loops, and completion fires once, after the last one.
  tween->SetRelative().SetLoops(2, LoopType::kYoyo).SetEase(Ease::kLinear);
  tween->OnComplete([&] { ++completions; });

  const float expected[] = {1.25f, 1.5f, 1.75f, 2.0f, 1.75f, 1.5f, 1.25f, 1.0f};
  for (float e : expected) {
    Run(kFrame);
    EXPECT_FLOAT_EQ(object.transform().localScale().y, e);
  }
  EXPECT_EQ(completions, 1);
  EXPECT_FALSE(tween->IsActive());
  Run(1.0f);
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(tweens.ActiveCount(), 0u);
}

TEST_F(TweenTest, IncrementalLoopsContinueFromWhereTheyEnded) {
  object.transform().SetLocalPosition({2, 0, 0});
  // The three loops end at 3, 4 and 5. After 1.5 s the value is 3 + 0.5, after 2.5 s it is 4.5,
  // and at 3.5 s the tween is past its 3 s and holds 5.
  tweens.LocalMove(object.transform(), {1, 0, 0}, 1.0f)
      ->SetRelative()
      .SetLoops(3, LoopType::kIncremental)
      .SetEase(Ease::kLinear);
  Run(1.5f);
  EXPECT_FLOAT_EQ(X(), 3.5f);
  Run(1.0f);
  EXPECT_FLOAT_EQ(X(), 4.5f);
  Run(1.0f);
  EXPECT_FLOAT_EQ(X(), 5.0f);
}

TEST_F(TweenTest, RestartLoopsRunFromTheStartEachTime) {
  auto tween = tweens.LocalMove(object.transform(), {4, 0, 0}, 1.0f);
  // A count of -1 loops without end: 2.5 s is halfway through the third loop, 4 * 0.5 = 2.
  tween->SetLoops(-1, LoopType::kRestart).SetEase(Ease::kLinear);
  Run(2.5f);
  EXPECT_FLOAT_EQ(X(), 2.0f);
  EXPECT_TRUE(tween->IsPlaying());
}

TEST_F(TweenTest, RelativeAndFromValues) {
  struct Case {
    bool relative, from;
    float atStart, atHalf, atEnd;
  };
  const Case cases[] = {
      {false, false, 2.0f, 4.0f, 6.0f},  // absolute: 2 -> 6
      {true, false, 2.0f, 5.0f, 8.0f},   // relative: 2 -> 2 + 6
      {false, true, 6.0f, 4.0f, 2.0f},   // from 6 to the current 2
      {true, true, 8.0f, 5.0f, 2.0f},    // from 2 + 6 to 2
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "relative " << c.relative << " from " << c.from);
    object.transform().SetLocalPosition({2, 0, 0});
    auto tween = tweens.LocalMove(object.transform(), {6, 0, 0}, 1.0f);
    // Delay plus duration is 1.25 s, just what the three Runs add up to, so this tween has
    // finished before the next case resets the position.
    tween->SetRelative(c.relative).From(c.from).SetEase(Ease::kLinear).SetDelay(0.25f);
    Run(kFrame);  // the delay ends exactly here: start-up writes the start value
    EXPECT_FLOAT_EQ(X(), c.atStart);
    Run(0.5f);
    EXPECT_FLOAT_EQ(X(), c.atHalf);
    Run(0.5f);
    EXPECT_FLOAT_EQ(X(), c.atEnd);
  }
}

TEST_F(TweenTest, StartValueIsReadWhenTheDelayEnds) {
  tweens.LocalMove(object.transform(), {10, 0, 0}, 1.0f)->SetDelay(0.5f).SetEase(Ease::kLinear);
  Run(kFrame);
  // Moved during the delay, so the tween goes from 6 to 10 and is at 8 halfway. A start read at
  // creation would give 5.
  object.transform().SetLocalPosition({6, 0, 0});
  Run(kFrame);
  EXPECT_FLOAT_EQ(X(), 6.0f);
  Run(0.5f);
  EXPECT_FLOAT_EQ(X(), 8.0f);
}

TEST_F(TweenTest, BackwardsFromMidwayRetracesAndStopsAtTheStart) {
  int completions = 0;
  auto tween = tweens.LocalMove(object.transform(), {4, 0, 0}, 1.0f);
  // Without auto-kill the tween outlives its end and can be played again in either direction.
  tween->SetEase(Ease::kLinear).SetAutoKill(false).OnComplete([&] { ++completions; });
  Run(0.75f);
  EXPECT_FLOAT_EQ(X(), 3.0f);
  tween->PlayBackwards();
  Run(kFrame);
  EXPECT_FLOAT_EQ(X(), 2.0f);
  // Only 0.5 s is needed to get from 2 to 0; the rest shows that the value does not run below the
  // start. Arriving there is no completion.
  Run(1.0f);
  EXPECT_FLOAT_EQ(X(), 0.0f);
  EXPECT_FALSE(tween->IsPlaying());
  EXPECT_TRUE(tween->IsActive());
  EXPECT_EQ(completions, 0);

  // Forward again, to the end and back from the end.
  tween->PlayForward();
  Run(1.0f);
  EXPECT_FLOAT_EQ(X(), 4.0f);
  EXPECT_EQ(completions, 1);
  tween->PlayBackwards();
  Run(0.5f);
  EXPECT_FLOAT_EQ(X(), 2.0f);
}

TEST_F(TweenTest, RestartSnapsToTheStartAndPlaysAgain) {
  object.transform().SetLocalPosition({1, 0, 0});
  auto tween = tweens.LocalMove(object.transform(), {5, 0, 0}, 1.0f);
  tween->SetEase(Ease::kLinear).SetAutoKill(false);
  Run(0.5f);
  EXPECT_FLOAT_EQ(X(), 3.0f);
  // The start value is written within the call, so X() is checked before any further step.
  tween->Restart();
  EXPECT_FLOAT_EQ(X(), 1.0f);
  Run(kFrame);
  EXPECT_FLOAT_EQ(X(), 2.0f);
  tween->Pause();
  Run(1.0f);
  EXPECT_FLOAT_EQ(X(), 2.0f);
  tween->Play();
  Run(kFrame);
  EXPECT_FLOAT_EQ(X(), 3.0f);
}

TEST_F(TweenTest, KillStopsWhereItIsUnlessAskedToComplete) {
  int completions = 0;
  auto a = tweens.LocalMove(object.transform(), {4, 0, 0}, 1.0f);
  a->SetEase(Ease::kLinear).OnComplete([&] { ++completions; });
  Run(0.5f);
  a->Kill();
  Run(1.0f);
  EXPECT_FLOAT_EQ(X(), 2.0f);
  EXPECT_EQ(completions, 0);

  auto b = tweens.LocalMove(object.transform(), {10, 0, 0}, 1.0f);
  b->OnComplete([&] { ++completions; });
  Run(kFrame);
  // Starts from 2, where the first tween was killed, then jumps to the end value and runs
  // OnComplete inside this call.
  b->Kill(true);
  EXPECT_FLOAT_EQ(X(), 10.0f);
  EXPECT_EQ(completions, 1);
  EXPECT_FALSE(b->IsActive());
}

TEST_F(TweenTest, KillByTargetEndsOnlyThatObjectsTweens) {
  GameObject& other = world.CreateObject("Other");
  tweens.LocalMove(object.transform(), {4, 0, 0}, 1.0f);
  tweens.Scale(object.transform(), 2.0f, 1.0f);
  auto kept = tweens.LocalMove(other.transform(), {4, 0, 0}, 1.0f);
  EXPECT_EQ(tweens.Kill(object), 2);
  EXPECT_TRUE(kept->IsActive());
}

TEST_F(TweenTest, DestroyedTargetEndsQuietly) {
  int updates = 0;
  int completions = 0;
  auto tween = tweens.Scale(object.transform(), Vec3(2.0f), 1.0f);
  tween->OnUpdate([&] { ++updates; }).OnComplete([&] { ++completions; });
  Run(0.5f);
  EXPECT_EQ(updates, 2);
  world.Destroy(&object);  // at the end of the next frame, which still moves it once
  Run(2.0f);
  // Two updates in the first half second, plus one in the frame that removes the object.
  EXPECT_EQ(updates, 3);
  EXPECT_EQ(completions, 0);
  EXPECT_FALSE(tween->IsActive());
  // Calls on the ended tween are harmless.
  tween->Restart();
  tween->Kill(true);
  EXPECT_EQ(completions, 0);
}

TEST_F(TweenTest, LinkedValueTweenEndsWithItsLink) {
  GameObject& owner = world.CreateObject("Owner");
  float v = 0.0f;
  auto tween = tweens.Float([&] { return v; }, [&](float x) { v = x; }, 1.0f, 1.0f);
  // The tween knows only two lambdas, so the link alone ties it to the owner. It still moves in
  // the frame that destroys the owner: 0.5 + 0.25 = 0.75.
  tween->SetLink(owner).SetEase(Ease::kLinear);
  Run(0.5f);
  world.Destroy(&owner);
  Run(1.0f);
  EXPECT_FLOAT_EQ(v, 0.75f);
}

TEST_F(TweenTest, CallbackMayStartANewTween) {
  float v = 0.0f;
  tweens.Float([&] { return v; }, [&](float x) { v = x; }, 1.0f, 0.5f)
      ->SetEase(Ease::kLinear)
      .OnComplete([&] {
        // The new tween reads v = 1 as its start and first advances in the following frame: 1 -
        // 0.25 / 0.5 = 0.5.
        tweens.Float([&] { return v; }, [&](float x) { v = x; }, 0.0f, 0.5f)
            ->SetEase(Ease::kLinear);
      });
  Run(0.5f);
  EXPECT_FLOAT_EQ(v, 1.0f);
  Run(kFrame);
  EXPECT_FLOAT_EQ(v, 0.5f);
}

TEST_F(TweenTest, FastRotationTakesTheShortWayAndIncrementalSpinKeepsTurning) {
  auto turn = tweens.Rotate(object.transform(), {0, 270, 0}, 1.0f);
  turn->SetEase(Ease::kLinear);
  Run(0.5f);
  EXPECT_NEAR(object.transform().eulerAngles().y, 315.0f, 1e-3f);  // -45, not +135
  Run(0.5f);

  object.transform().SetRotation(kIdentityRotation);
  auto spin = tweens.Rotate(object.transform(), {0, 180, 0}, 2.0f);
  spin->SetLoops(-1, LoopType::kIncremental).SetEase(Ease::kLinear);
  // The spin makes 90 degrees a second, so 3 s gives 270 and 5 s gives 450, which reads as 90.
  // Restarting loops would show 90 after 3 s instead.
  Run(3.0f);
  EXPECT_NEAR(object.transform().eulerAngles().y, 270.0f, 1e-3f);
  Run(2.0f);
  EXPECT_NEAR(object.transform().eulerAngles().y, 90.0f, 1e-3f);
}

TEST_F(TweenTest, QuaternionRotationSlerps) {
  tweens.RotateQuaternion(object.transform(), EulerToQuat({0, 90, 0}), 1.0f)
      ->SetEase(Ease::kLinear);
  Run(0.5f);
  EXPECT_NEAR(AngleBetween(object.transform().rotation(), EulerToQuat({0, 45, 0})), 0.0f, 0.05f);
}

}  // namespace
}  // namespace delve::engine
