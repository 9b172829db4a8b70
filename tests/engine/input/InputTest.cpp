/*
 * Drives the Input of a headless World and checks what a game would read after each Step: touch
 * count, order, phase, position, pause state and quit flag. Events come in by three ways: a parsed
 * script, direct Inject calls, and SDL events pushed on SDL's own queue. Injected events wait
 * until world.Step takes them, so a test injects, steps, then reads; EndAllTouches instead shows
 * its result at once. Tests that use SDL's queue need the video subsystem and are skipped where it
 * cannot start.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/input/InputScript.h"
#include "engine/input/InputScriptPlayer.h"

namespace delve::engine {
namespace {

// Keeps each callback's value in order, so a test can check both what was reported and that a
// repeated pause was not reported twice.
struct PauseProbe : Component {
  std::vector<bool> calls;
  void OnApplicationPause(bool paused) override { calls.push_back(paused); }
};

class InputTest : public ::testing::Test {
 protected:
  // Must stay above input, which is taken from it during member initialisation. GoogleTest makes a
  // new fixture for each test, so no touch or pause carries over through the world.
  World world{WorldOptions{.seed = 1, .headless = true}};
  Input& input = world.Get<Input>();
};

TEST_F(InputTest, ScriptedTouchGoesThroughEveryPhaseOncePerFrame) {
  // With steps of 0.1 s the down at 0 shows in frame 1 and the move at 0.1 in frame 2. Nothing is
  // due in frame 3, so the touch is stationary, and the up at 0.3 lands in frame 4.
  world.Get<InputScriptPlayer>().Play(
      ParseInputScript("0 down 3 100 200\n0.1 move 3 130 190\n0.3 up 3 130 190\n", "phases.txt"));
  struct Expect {
    int count;
    TouchPhase phase;
    Vec2 position;
    Vec2 delta;
  };
  const Expect frames[] = {
      {1, TouchPhase::kBegan, {100, 200}, {0, 0}},
      {1, TouchPhase::kMoved, {130, 190}, {30, -10}},
      {1, TouchPhase::kStationary, {130, 190}, {0, 0}},
      {1, TouchPhase::kEnded, {130, 190}, {0, 0}},
      {0, TouchPhase::kEnded, {}, {}},
  };
  for (size_t f = 0; f < std::size(frames); ++f) {
    SCOPED_TRACE("frame " + std::to_string(f + 1));
    world.Step(0.1f);
    ASSERT_EQ(input.touchCount(), frames[f].count);
    // The last row expects no touch, so there is nothing to read; its phase and positions are only
    // filler.
    if (frames[f].count == 0) continue;
    const Touch& t = input.GetTouch(0);
    EXPECT_EQ(t.fingerId, 3);
    EXPECT_EQ(t.phase, frames[f].phase) << TouchPhaseName(t.phase);
    EXPECT_EQ(t.position, frames[f].position);
    EXPECT_EQ(t.deltaPosition, frames[f].delta);
  }
}

TEST_F(InputTest, TapWithinOneFrameStillShowsBeganThenEnded) {
  // All four events arrive before one Step. Down and move merge into a Began at (12, 10), the up
  // waits for the second frame and the second down for the third. If they were all applied at
  // once, a game that looks once a frame would miss the tap.
  input.InjectTouch(1, TouchAction::kDown, {10, 10});
  input.InjectTouch(1, TouchAction::kMove, {12, 10});
  input.InjectTouch(1, TouchAction::kUp, {14, 10});
  input.InjectTouch(1, TouchAction::kDown, {50, 50});  // a second tap right behind it
  world.Step(0.02f);
  ASSERT_EQ(input.touchCount(), 1);
  EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::kBegan);
  EXPECT_EQ(input.GetTouch(0).position, Vec2(12, 10));
  world.Step(0.02f);
  ASSERT_EQ(input.touchCount(), 1);
  EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::kEnded);
  EXPECT_EQ(input.GetTouch(0).position, Vec2(14, 10));
  world.Step(0.02f);
  ASSERT_EQ(input.touchCount(), 1);
  EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::kBegan);
  EXPECT_EQ(input.GetTouch(0).position, Vec2(50, 50));
}

TEST_F(InputTest, TouchesAreListedInTheOrderFingersWentDown) {
  input.InjectTouch(7, TouchAction::kDown, {1, 1});
  world.Step(0.02f);
  // The later finger has the lower id, so a list sorted by id would fail here.
  input.InjectTouch(2, TouchAction::kDown, {2, 2});
  input.InjectTouch(7, TouchAction::kMove, {5, 5});
  world.Step(0.02f);
  ASSERT_EQ(input.touchCount(), 2);
  EXPECT_EQ(input.GetTouch(0).fingerId, 7);
  EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::kMoved);
  EXPECT_EQ(input.GetTouch(1).fingerId, 2);
  EXPECT_EQ(input.GetTouch(1).phase, TouchPhase::kBegan);
  // Unknown fingers and moves to the same spot change nothing.
  input.InjectTouch(9, TouchAction::kUp, {0, 0});
  input.InjectTouch(2, TouchAction::kMove, {2, 2});
  world.Step(0.02f);
  ASSERT_EQ(input.touchCount(), 2);
  EXPECT_EQ(input.GetTouch(1).phase, TouchPhase::kStationary);
}

TEST_F(InputTest, PauseCancelsTouchesAndReachesComponents) {
  auto& probe = world.CreateObject("probe").AddComponent<PauseProbe>();
  input.InjectTouch(1, TouchAction::kDown, {10, 10});
  world.Step(0.02f);
  input.InjectApplicationPause(true);
  input.InjectApplicationPause(true);  // minimised and focus lost: one pause
  world.Step(0.02f);
  EXPECT_EQ(probe.calls, std::vector<bool>{true});
  EXPECT_TRUE(input.applicationPaused());
  // A cancelled touch stays listed for one frame, so a game that polls can see how it ended.
  ASSERT_EQ(input.touchCount(), 1);
  EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::kCancelled);
  // The finger lifted while away is already gone.
  input.InjectTouch(1, TouchAction::kUp, {10, 10});
  world.Step(0.02f);
  EXPECT_EQ(input.touchCount(), 0);
  input.InjectApplicationPause(false);
  world.Step(0.02f);
  // The extra parentheses are needed: the macro would otherwise split its arguments at the comma
  // inside the braces.
  EXPECT_EQ(probe.calls, (std::vector<bool>{true, false}));
  EXPECT_FALSE(input.applicationPaused());
}

TEST_F(InputTest, HeadlessScreenSizeDefaultsToPortrait) {
  EXPECT_EQ(input.screenSize(), Vec2(540, 960));
  input.SetScreenSize({1080, 1920});
  // The new size can be read at once, with no Step between.
  EXPECT_EQ(input.screenSize(), Vec2(1080, 1920));
  EXPECT_FALSE(input.quitRequested());
}

TEST_F(InputTest, PollsSdlEventsWhenVideoIsUp) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << SDL_GetError();
  SDL_Event finger{};
  finger.type = SDL_FINGERDOWN;
  finger.tfinger.touchId = 1;
  finger.tfinger.fingerId = 8;
  finger.tfinger.x = 0.5f;
  finger.tfinger.y = 0.25f;
  SDL_Event echo{};  // the mouse copy of the same touch
  echo.type = SDL_MOUSEBUTTONDOWN;
  echo.button.which = SDL_TOUCH_MOUSEID;
  echo.button.button = SDL_BUTTON_LEFT;
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&finger);
  SDL_PushEvent(&echo);
  SDL_PushEvent(&quit);
  world.Step(0.02f);
  // Video is shut down before the first ASSERT, which leaves the test on failure and would skip
  // the shutdown.
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  ASSERT_EQ(input.touchCount(), 1);
  EXPECT_EQ(input.GetTouch(0).fingerId, 8);
  // SDL gives finger positions as fractions with y downwards. On the default 540x960 screen, x is
  // 0.5 * 540 = 270 and y is (1 - 0.25) * 960 = 720. The count of one above also shows that the
  // mouse echo was dropped.
  EXPECT_EQ(input.GetTouch(0).position, Vec2(270, 720));
  EXPECT_TRUE(input.quitRequested());
}

// Focus lost with a finger down, the finger lifted while away, focus back: the next drag must
// work whether the platform reports the lift and the new press (a touch screen) or neither (the
// desktop mouse, whose button the platform still believes held).
TEST_F(InputTest, FocusLossEndsTouchesAndTheNextDragWorks) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << SDL_GetError();
  // SDL's queue is shared by the whole process, so events left by earlier tests or by starting
  // video are thrown away first.
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  // Takes the events by value because SDL_PushEvent wants a non-const pointer; SDL copies each one
  // into its queue, so the vector may die afterwards.
  const auto push = [](std::vector<SDL_Event> events) {
    for (SDL_Event& e : events) SDL_PushEvent(&e);
  };
  const auto window = [](Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    return e;
  };
  const auto finger = [](Uint32 type, float x) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = 4;
    e.tfinger.x = x;
    e.tfinger.y = 0.75f;
    return e;
  };
  const auto mouse = [](Uint32 type, int x) {
    SDL_Event e{};
    // SDL_Event is a union, so the fields must go into the member that matches the type. The
    // held-button mask makes the motion a drag rather than a hover.
    if (type == SDL_MOUSEMOTION) {
      e.type = type;
      e.motion.x = x;
      e.motion.y = 700;
      e.motion.state = SDL_BUTTON_LMASK;
    } else {
      e.type = type;
      e.button.button = SDL_BUTTON_LEFT;
      e.button.x = x;
      e.button.y = 700;
    }
    return e;
  };
  // One way a platform may report the same story, as batches of events that are each pushed before
  // their own Step.
  struct Case {
    const char* name;
    std::vector<SDL_Event> press, whileAway, drag, lift;
  };
  const Case cases[] = {
      {"touch screen",
       {finger(SDL_FINGERDOWN, 0.5f)},
       {finger(SDL_FINGERUP, 0.5f)},
       {finger(SDL_FINGERDOWN, 0.3f), finger(SDL_FINGERMOTION, 0.4f)},
       {finger(SDL_FINGERUP, 0.4f)}},
      {"mouse, its next press never reported",
       {mouse(SDL_MOUSEBUTTONDOWN, 270)},
       {},
       {mouse(SDL_MOUSEMOTION, 160), mouse(SDL_MOUSEMOTION, 220)},
       {mouse(SDL_MOUSEBUTTONUP, 220)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    push(c.press);
    world.Step(0.02f);
    ASSERT_EQ(input.touchCount(), 1);
    // Both events ask for a pause, yet the touch is cancelled in this frame only and is gone in
    // the next.
    push({window(SDL_WINDOWEVENT_FOCUS_LOST), window(SDL_WINDOWEVENT_MINIMIZED)});
    world.Step(0.02f);
    ASSERT_EQ(input.touchCount(), 1);
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::kCancelled);
    push(c.whileAway);
    world.Step(0.02f);
    EXPECT_EQ(input.touchCount(), 0);
    push({window(SDL_WINDOWEVENT_RESTORED), window(SDL_WINDOWEVENT_FOCUS_GAINED)});
    world.Step(0.02f);
    EXPECT_EQ(input.touchCount(), 0);
    // The mouse case has no button press here: motion with the button held must begin a new touch
    // by itself, or dragging would stay dead until the button is released and pressed again.
    push(c.drag);
    world.Step(0.02f);
    ASSERT_EQ(input.touchCount(), 1);
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::kBegan);
    push(c.lift);
    world.Step(0.02f);
    ASSERT_EQ(input.touchCount(), 1);
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::kEnded);
    // The touch case begins at 0.3 * 540 = 162 and ends at 0.4 * 540 = 216, so a touch stuck at
    // its start would fail.
    EXPECT_GT(input.GetTouch(0).position.x, 200.0f);  // the drag moved it
    // The ended touch drops out after its one frame, which also leaves the list empty for the next
    // case.
    world.Step(0.02f);
    EXPECT_EQ(input.touchCount(), 0);
  }
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// The same cut-off as the browser sees it (a hidden tab), called directly.
TEST_F(InputTest, EndAllTouchesCancelsEveryLiveTouchOnce) {
  input.InjectTouch(1, TouchAction::kDown, {10, 10});
  input.InjectTouch(2, TouchAction::kDown, {50, 10});
  world.Step(0.02f);
  // No Step follows before the checks: the phases change inside the call, and the next Step
  // removes the touches.
  input.EndAllTouches();
  ASSERT_EQ(input.touchCount(), 2);
  EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::kCancelled);
  EXPECT_EQ(input.GetTouch(1).phase, TouchPhase::kCancelled);
  input.InjectTouch(2, TouchAction::kUp, {50, 10});  // its lift, late: already over
  world.Step(0.02f);
  EXPECT_EQ(input.touchCount(), 0);
  // Finger 1 was cut off without a lift, so its move starts a new touch with Began, while the late
  // lift of finger 2 starts nothing.
  input.InjectTouch(1, TouchAction::kMove, {20, 10});  // still held: a new touch
  world.Step(0.02f);
  ASSERT_EQ(input.touchCount(), 1);
  EXPECT_EQ(input.GetTouch(0).fingerId, 1);
  EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::kBegan);
}

}  // namespace
}  // namespace delve::engine
