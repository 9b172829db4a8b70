/*
 * Checks the Animation component, which plays clips on its own object, either a default clip on
 * waking or one picked by name, and offers the clips' events to receivers on that object. Each
 * test attaches and sets up its components first and then calls Awaken, because automatic play
 * begins there. After that the world is stepped, and the tests read the EventLog, the playing
 * state or the object's scale.
 */
#include <gtest/gtest.h>

#include "AnimationTestKit.h"
#include "engine/animation/Animation.h"
#include "engine/core/World.h"

namespace delve::engine {
namespace {

using testkit::Clip;
using testkit::EventLog;
// A quarter is exact in binary, so summed frames meet event times such as 0.5 without rounding
// error.
constexpr float kPlayerFrame = 0.25f;

class AnimationPlayerTest : public ::testing::Test {
 protected:
  // The margin of 1e-4 keeps rounding from adding a step: Run(0.5f) is two steps, at t = 0 and
  // 0.25.
  void Run(float seconds) {
    for (float t = 0; t < seconds - 1e-4f; t += kPlayerFrame) world.Step(kPlayerFrame);
  }
  World world{WorldOptions{.seed = 1, .headless = true}};
  // Scale goes from 1 to 3 in one second, so the tests expect 2 half way. The empty path means the
  // player's own object.
  std::shared_ptr<AnimationClip> fade = std::make_shared<AnimationClip>(
      Clip("Fade", 1.0f, false, {{0.5f, "InvokeTeleport"}},
           {{"", AnimatedProperty::kLocalScale, {{0, {1, 1, 1}}, {1, {3, 3, 3}}}}}));
  std::shared_ptr<AnimationClip> pulse =
      std::make_shared<AnimationClip>(Clip("Pulse", 0.5f, true, {{0.0f, "Beat"}}));
};

TEST_F(AnimationPlayerTest, DefaultClipPlaysOnEnableAndStopsAtItsEnd) {
  GameObject& overlay = world.CreateObject("Overlay", nullptr, true);
  auto& log = overlay.AddComponent<EventLog>();
  auto& player = overlay.AddComponent<Animation>();
  player.clip = fade;
  world.Awaken(overlay);
  EXPECT_TRUE(player.IsPlaying());
  EXPECT_TRUE(player.IsPlaying("Fade"));
  Run(0.5f);
  EXPECT_EQ(log.Count("InvokeTeleport"), 1);
  EXPECT_FLOAT_EQ(overlay.transform().localScale().x, 2.0f);
  // Two of these four steps reach the clip's end at 1.0. The other two must neither move the scale
  // nor repeat the event.
  Run(1.0f);
  EXPECT_FALSE(player.IsPlaying());
  EXPECT_FLOAT_EQ(overlay.transform().localScale().x, 3.0f);  // holds the last pose
  EXPECT_EQ(log.Count("InvokeTeleport"), 1);

  EXPECT_TRUE(player.Play());  // again from the start
  // Play poses the object at once: the scale is back at 1 before any step.
  EXPECT_FLOAT_EQ(overlay.transform().localScale().x, 1.0f);
  Run(0.5f);
  EXPECT_EQ(log.Count("InvokeTeleport"), 2);
}

TEST_F(AnimationPlayerTest, PlayByNameAndWithoutAutoPlay) {
  GameObject& heart = world.CreateObject("Heart", nullptr, true);
  auto& log = heart.AddComponent<EventLog>();
  auto& player = heart.AddComponent<Animation>();
  player.clip = fade;
  player.clips = {pulse};
  player.playAutomatically = false;
  world.Awaken(heart);
  Run(1.0f);
  EXPECT_FALSE(player.IsPlaying());
  EXPECT_TRUE(log.calls.empty());

  EXPECT_FALSE(player.Play("Missing"));
  EXPECT_TRUE(player.Play("Pulse"));
  Run(1.0f);  // beats at 0, 0.5 and 1
  EXPECT_EQ(log.Count("Beat"), 3);
  EXPECT_TRUE(player.IsPlaying("Pulse"));
  player.Stop();
  Run(1.0f);
  EXPECT_EQ(log.Count("Beat"), 3);
}

TEST_F(AnimationPlayerTest, HandlerThatDisablesTheObjectEndsThePass) {
  struct Hider : Component, IAnimationEventReceiver {
    bool OnAnimationEvent(std::string_view f, const AnimationEventArgs&) override {
      if (f != "Hide") return false;
      gameObject().SetActive(false);
      return true;
    }
  };
  GameObject& prop = world.CreateObject("Prop", nullptr, true);
  prop.AddComponent<Hider>();
  auto& log = prop.AddComponent<EventLog>();
  auto& player = prop.AddComponent<Animation>();
  player.clip = std::make_shared<AnimationClip>(
      Clip("Hide", 1.0f, false, {{0.25f, "Hide"}, {0.5f, "After"}}));
  world.Awaken(prop);
  // One step spans both events, so the disabling at 0.25 has to stop the pass before 0.5 within
  // the same frame.
  world.Step(1.0f);
  EXPECT_EQ(log.Count("Hide"), 1);  // offered to every receiver of the object
  EXPECT_EQ(log.Count("After"), 0);
}

}  // namespace
}  // namespace delve::engine
