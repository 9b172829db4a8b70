/*
 * Drives coroutines through World::Step and checks when they resume, what stops them and where
 * their exceptions surface. Waiter logs the frame number around each wait, so the length of its
 * list tells how far the routine got.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/World.h"

namespace delve::engine {
namespace {

class Waiter : public Component {
 public:
  std::vector<int64_t> frames;
  Routine Run() {
    frames.push_back(world().time().frameCount);
    co_await WaitFrames(1);
    frames.push_back(world().time().frameCount);
    co_await WaitSeconds(0.5f);
    frames.push_back(world().time().frameCount);
  }
};

TEST(CoreRoutines, WaitOneFrameThenSecondsOfGameTime) {
  World world;
  Waiter& w = world.CreateObject("o").AddComponent<Waiter>();
  world.Step(0.1f);  // frame 1
  w.StartRoutine(w.Run());
  ASSERT_EQ(w.frames, (std::vector<int64_t>{1}));  // runs at once up to the first wait
  for (int i = 0; i < 10; ++i) world.Step(0.1f);
  // Frame 2 resumes after the one-frame wait; 0.5 s later is frame 7.
  EXPECT_EQ(w.frames, (std::vector<int64_t>{1, 2, 7}));
}

TEST(CoreRoutines, EndWithTheirObject) {
  for (bool deactivate : {false, true}) {
    World world;
    GameObject& o = world.CreateObject("o");
    Waiter& w = o.AddComponent<Waiter>();
    w.StartRoutine(w.Run());
    if (deactivate) {
      o.SetActive(false);
    } else {
      world.Destroy(&o);
    }
    // Six seconds of game time, far beyond the waits in Run, so a routine that was still alive
    // would have logged more.
    for (int i = 0; i < 60; ++i) world.Step(0.1f);
    // In the other case the component was destroyed with its object, so w must not be read there.
    if (deactivate) {
      EXPECT_EQ(w.frames.size(), 1u);
      o.SetActive(true);
      world.Step(0.1f);
      EXPECT_EQ(w.frames.size(), 1u) << "a stopped routine does not come back";
    }
  }
}

TEST(CoreRoutines, ErrorsInsideARoutineReachTheCaller) {
  World world;
  class Thrower : public Component {
   public:
    Routine Run() {
      co_await WaitFrames(1);
      // Thrown after the wait, so the exception leaves through the Step that resumes the routine,
      // not through StartRoutine.
      throw std::runtime_error("boom");
    }
  };
  Thrower& t = world.CreateObject("o").AddComponent<Thrower>();
  t.StartRoutine(t.Run());
  EXPECT_THROW(world.Step(0.1f), std::runtime_error);
  // The failed routine must not be resumed or reported a second time.
  EXPECT_NO_THROW(world.Step(0.1f));
}

}  // namespace
}  // namespace delve::engine
