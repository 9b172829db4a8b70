#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "RecordingPainter.h"
#include "UiFixture.h"
#include "engine/ui/Joystick.h"

namespace delve::engine {
namespace {

// The game's side of the stick: what it sees when the hooks run.
struct StickListener : Component {
  Ref<Joystick> stick;
  std::vector<std::string> log;
  void OnPressed() {
    log.push_back(std::string("pressed, direction ") +
                  (stick->Direction() == Vec2(0, 0) ? "zero" : "set"));
  }
  void OnReleased(Vec2 direction) {
    char line[96];
    std::snprintf(line, sizeof line, "released %.2f %.2f, still %.2f %.2f", direction.x,
                  direction.y, stick->Direction().x, stick->Direction().y);
    log.push_back(line);
  }
};

struct JoystickTest : ::testing::Test, testing::UiFixture {
  // The zone is the lower half of the screen; range 100 px at canvas scale 1.
  GameObject& zone = Element("zone", {0, 0}, {1080, 960});
  Joystick& stick = zone.AddComponent<Joystick>();
  StickListener& listener = world.CreateObject("listener").AddComponent<StickListener>();

  JoystickTest() {
    stick.handleRange = 100;
    stick.deadZone = 0.2f;
    listener.stick = &stick;
    subscriptions.Add(stick.pressed.Subscribe(&listener, &StickListener::OnPressed));
    subscriptions.Add(stick.released.Subscribe(&listener, &StickListener::OnReleased));
  }
  SubscriptionSet subscriptions;  // last: dropped before the members it reads
};

TEST_F(JoystickTest, PressedComesBeforeTheFirstDragAndReleaseCarriesTheLastDirection) {
  stick.floating = false;  // base at the zone's centre, (540, 480): the press itself steers
  Tap(1, TouchAction::kDown, {600, 560});
  EXPECT_TRUE(stick.IsPressed());
  EXPECT_NEAR(stick.Direction().x, 0.6f, 1e-5f);
  EXPECT_NEAR(stick.Direction().y, 0.8f, 1e-5f);
  Tap(1, TouchAction::kMove, {540, 580});
  Tap(1, TouchAction::kUp, {540, 580});
  EXPECT_EQ(listener.log, (std::vector<std::string>{"pressed, direction zero",
                                                    "released 0.00 1.00, still 0.00 1.00"}));
  EXPECT_EQ(stick.Direction(), Vec2(0, 0));
  EXPECT_FALSE(stick.IsPressed());
  EXPECT_EQ(stick.HandleCenter(), stick.BaseCenter());
}

TEST_F(JoystickTest, DeadZoneAndHandleRange) {
  stick.floating = false;                  // base at the zone's centre, (540, 480)
  Tap(1, TouchAction::kDown, {555, 480});  // 0.15 of the range: inside the dead zone
  EXPECT_EQ(stick.Direction(), Vec2(0, 0));
  EXPECT_EQ(stick.HandleCenter(), Vec2(555, 480));  // the handle still follows
  Tap(1, TouchAction::kMove, {540, 455});
  EXPECT_NEAR(stick.Direction().y, -0.25f, 1e-5f);
  Tap(1, TouchAction::kMove, {140, 480});  // four ranges to the left: clamped to length 1
  EXPECT_NEAR(stick.Direction().x, -1.0f, 1e-5f);
  EXPECT_NEAR(glm::length(stick.Direction()), 1.0f, 1e-5f);
  EXPECT_NEAR(stick.HandleCenter().x, 440.0f, 1e-3f);
  // A tap with no drag releases with the direction of the press itself.
  Tap(1, TouchAction::kUp, {140, 480});
  Tap(2, TouchAction::kDown, {540, 480});
  Tap(2, TouchAction::kUp, {540, 480});
  EXPECT_EQ(listener.log.back(), "released 0.00 0.00, still 0.00 0.00");
}

TEST_F(JoystickTest, FloatingStickAppearsUnderTheFingerOnlyWhileTouched) {
  testing::RecordingPainter painter;
  UiSystem& ui = world.Get<UiSystem>();
  ui.Draw(painter);
  EXPECT_TRUE(painter.ops.empty());

  Tap(1, TouchAction::kDown, {200, 300});
  EXPECT_EQ(stick.BaseCenter(), Vec2(200, 300));
  EXPECT_EQ(stick.Direction(), Vec2(0, 0));
  Tap(1, TouchAction::kMove, {200, 350});
  ui.Draw(painter);
  EXPECT_EQ(painter.ops,
            (std::vector<std::string>{"circle 200 300 170 a=0.18", "ring 200 300 170 10 a=0.5",
                                      "circle 200 350 70 a=0.92"}));
  // A second finger does not steal the stick; touches outside the zone miss it.
  Tap(2, TouchAction::kDown, {900, 100});
  EXPECT_EQ(stick.BaseCenter(), Vec2(200, 300));
  Tap(1, TouchAction::kUp, {200, 350});
  Tap(3, TouchAction::kDown, {500, 1500});
  EXPECT_FALSE(stick.IsPressed());
  painter.ops.clear();
  ui.Draw(painter);
  EXPECT_TRUE(painter.ops.empty());
}

TEST_F(JoystickTest, PauseReleasesTheStick) {
  Tap(1, TouchAction::kDown, {300, 400});
  Tap(1, TouchAction::kMove, {300, 500});
  input.InjectApplicationPause(true);
  world.Step(1.0f / 60);
  EXPECT_FALSE(stick.IsPressed());
  EXPECT_EQ(listener.log.back(), "released 0.00 1.00, still 0.00 1.00");
}

}  // namespace
}  // namespace delve::engine
