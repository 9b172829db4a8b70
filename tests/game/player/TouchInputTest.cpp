#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Joystick.h"
#include "engine/ui/RectTransform.h"
#include "game/core/GameAction.h"
#include "game/player/JoystickHubBridge.h"
#include "game/player/JoystickInput.h"
#include "game/player/ShootButtonController.h"

namespace delve::game {
namespace {

using engine::TouchAction;
using engine::Vec2;

constexpr float kTouchDt = 1.0f / 60;

// Stands in for the movement component: writes down every input it is given.
struct InputLog : engine::Component, IInputListener {
  std::vector<Vec2> inputs;
  void SetInput(Vec2 input) override { inputs.push_back(input); }
};

// A 1080x1920 screen (canvas scale 1); the lower half is the stick's zone.
struct TouchInputTest : testing::Test {
  engine::World world;
  engine::Input& input = world.Get<engine::Input>();
  engine::GameObject& canvas = world.CreateObject("Canvas");
  engine::GameObject& player = world.CreateObject("Player");
  InputLog& listener = player.AddComponent<InputLog>();
  std::vector<std::string> hub;

  void SetUp() override {
    GameAction::ClearAll();
    input.SetScreenSize({1080, 1920});
    canvas.AddComponent<engine::Canvas>();
    subscriptions.Add(GameAction::JoystickPressed.Subscribe([this] { hub.push_back("pressed"); }));
    subscriptions.Add(GameAction::JoystickReleased.Subscribe([this](Vec2 v) {
      hub.push_back("released " + std::to_string(v.x) + " " + std::to_string(v.y));
    }));
  }
  void TearDown() override { GameAction::ClearAll(); }

  engine::GameObject& Element(const std::string& name, Vec2 lo, Vec2 size) {
    engine::GameObject& o = world.CreateObject(name, &canvas);
    auto& rt = o.AddComponent<engine::RectTransform>();
    rt.anchorMin = rt.anchorMax = rt.pivot = {0, 0};
    rt.anchoredPosition = lo;
    rt.sizeDelta = size;
    return o;
  }
  engine::Joystick& MakeJoystick() {
    auto& stick = Element("Joystick", {0, 0}, {1080, 960}).AddComponent<engine::Joystick>();
    stick.deadZone = 0.1f;
    stick.handleRange = 100;
    return stick;
  }
  void Touch(TouchAction action, Vec2 at) {
    input.InjectTouch(1, action, at);
    world.Step(kTouchDt);
  }
  engine::SubscriptionSet subscriptions;  // last: dropped before the members it reads
};

TEST_F(TouchInputTest, ATapRaisesPressedThenReleasedAndTheStickFeedsZeroAfter) {
  MakeJoystick();
  player.AddComponent<JoystickInput>();
  world.Step(kTouchDt);
  Touch(TouchAction::kDown, {500, 400});
  Touch(TouchAction::kUp, {500, 400});
  EXPECT_EQ(hub, (std::vector<std::string>{"pressed", "released 0.000000 0.000000"}));

  // A drag: the release carries the last direction, and the listener gets zero afterwards.
  hub.clear();
  Touch(TouchAction::kDown, {500, 400});
  Touch(TouchAction::kMove, {500, 350});  // half the range straight down
  EXPECT_EQ(listener.inputs.back(), Vec2(0, -0.5f));
  Touch(TouchAction::kUp, {500, 350});
  ASSERT_EQ(hub.size(), 2u);
  EXPECT_EQ(hub[1], "released 0.000000 -0.500000");
  world.Step(kTouchDt);
  EXPECT_EQ(listener.inputs.back(), Vec2(0, 0));
}

// A long frame can hold the press and the first move of a stroke: the stick still steers in
// that frame, and letting go throws rather than taps.
TEST_F(TouchInputTest, APressAndMoveInOneFrameSteerAtOnce) {
  MakeJoystick();
  player.AddComponent<JoystickInput>();
  world.Step(kTouchDt);
  input.InjectTouch(1, TouchAction::kDown, {500, 400});
  input.InjectTouch(1, TouchAction::kMove, {500, 450});
  world.Step(kTouchDt);
  ASSERT_FALSE(listener.inputs.empty());
  EXPECT_EQ(listener.inputs.back(), Vec2(0, 0.5f));
  Touch(TouchAction::kUp, {500, 450});
  EXPECT_EQ(hub, (std::vector<std::string>{"pressed", "released 0.000000 0.500000"}));
}

TEST_F(TouchInputTest, AJoystickCreatedLateIsFoundAndSteersFromTheNextFrame) {
  auto& feeder = player.AddComponent<JoystickInput>();
  for (int i = 0; i < 3; ++i) world.Step(kTouchDt);
  EXPECT_TRUE(listener.inputs.empty());
  EXPECT_EQ(feeder.inputListener.get(), &listener);

  engine::Joystick& stick = MakeJoystick();
  world.Step(kTouchDt);  // found in this frame, nothing fed yet
  EXPECT_EQ(feeder.joystick.get(), &stick);
  EXPECT_TRUE(listener.inputs.empty());
  // The stick announces itself on the hub, whoever set up the UI.
  EXPECT_NE(stick.GetComponent<JoystickHubBridge>(), nullptr);
  Touch(TouchAction::kDown, {500, 400});
  Touch(TouchAction::kMove, {600, 400});
  EXPECT_EQ(listener.inputs.back(), Vec2(1, 0));
  EXPECT_EQ(hub, std::vector<std::string>{"pressed"});

  // A stick that goes away is searched for again; the listener keeps its last input meanwhile.
  world.Destroy(&stick.gameObject());
  world.Step(kTouchDt);  // removed at the end of this frame
  const size_t fed = listener.inputs.size();
  world.Step(kTouchDt);
  world.Step(kTouchDt);
  EXPECT_EQ(listener.inputs.size(), fed);
}

TEST_F(TouchInputTest, ABridgeAlreadyOnTheStickIsNotDoubled) {
  engine::Joystick& stick = MakeJoystick();
  stick.gameObject().AddComponent<JoystickHubBridge>();
  player.AddComponent<JoystickInput>();
  world.Step(kTouchDt);
  EXPECT_EQ(stick.gameObject().GetComponents<JoystickHubBridge>().size(), 1u);
  Touch(TouchAction::kDown, {500, 400});
  EXPECT_EQ(hub, std::vector<std::string>{"pressed"});
}

TEST_F(TouchInputTest, TheShootButtonOnlyAnnouncesItsTouches) {
  engine::GameObject& button = Element("Shoot", {800, 1500}, {200, 200});
  button.AddComponent<engine::Image>();
  button.AddComponent<ShootButtonController>();
  std::vector<std::string> shots;
  const engine::Subscription onShootingButtonPressed =
      GameAction::ShootingButtonPressed.Subscribe([&] { shots.push_back("down"); });
  const engine::Subscription onShootingButtonReleased =
      GameAction::ShootingButtonReleased.Subscribe([&] { shots.push_back("up"); });
  Touch(TouchAction::kDown, {900, 1600});
  Touch(TouchAction::kUp, {900, 1600});
  EXPECT_EQ(shots, (std::vector<std::string>{"down", "up"}));
  EXPECT_TRUE(hub.empty());
}

}  // namespace
}  // namespace delve::game
