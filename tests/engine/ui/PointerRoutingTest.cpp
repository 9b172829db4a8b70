#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "UiFixture.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/Text.h"

namespace delve::engine {
namespace {

using testing::UiFixture;

// Writes down the pointer events it gets, tagged with its object's name.
struct PointerLog : Component, IPointerDownHandler, IPointerUpHandler {
  std::vector<std::string>* log = nullptr;
  void OnPointerDown(const PointerEventData& d) override {
    log->push_back("down " + gameObject().name() + " " + std::to_string(d.fingerId));
  }
  void OnPointerUp(const PointerEventData&) override {
    log->push_back("up " + gameObject().name());
  }
};

struct RoutingTest : ::testing::Test, UiFixture {
  std::vector<std::string> log;
  GameObject& Target(const std::string& name, Vec2 lo, Vec2 size, GameObject* parent = nullptr) {
    GameObject& o = Element(name, lo, size, parent);
    o.AddComponent<Image>();
    o.AddComponent<PointerLog>().log = &log;
    return o;
  }
};

TEST_F(RoutingTest, TopmostRaycastTargetGetsThePointer) {
  Target("back", {0, 0}, {500, 500});
  GameObject& front = Target("front", {100, 100}, {200, 200});
  Tap(1, TouchAction::kDown, {150, 150});
  Tap(1, TouchAction::kUp, {150, 150});
  Tap(2, TouchAction::kDown, {400, 400});  // only the back is there
  Tap(2, TouchAction::kUp, {400, 400});
  EXPECT_EQ(log, (std::vector<std::string>{"down front 1", "up front", "down back 2", "up back"}));

  // A graphic that is no raycast target, or a group that blocks no raycasts, lets it through.
  log.clear();
  front.GetComponent<Image>()->raycastTarget = false;
  Tap(3, TouchAction::kDown, {150, 150});
  front.GetComponent<Image>()->raycastTarget = true;
  front.AddComponent<CanvasGroup>().blocksRaycasts = false;
  Tap(4, TouchAction::kDown, {150, 150});
  // A later canvas lies on top of an earlier one whatever their hierarchy.
  GameObject& overlay = world.CreateObject("Overlay");
  overlay.AddComponent<Canvas>().sortingOrder = 5;
  Target("cover", {0, 0}, {1080, 1920}, &overlay);
  Tap(5, TouchAction::kDown, {150, 150});
  EXPECT_EQ(log, (std::vector<std::string>{"down back 3", "down back 4", "down cover 5"}));
}

TEST_F(RoutingTest, EventsBubbleUpFromLabelsAndInactiveThingsAreSkipped) {
  Target("panel", {0, 0}, {300, 300});
  GameObject& label = Element("label", {0, 0}, {300, 300}, world.FindByName("panel"));
  auto& text = label.AddComponent<Text>();
  text.raycastTarget = true;  // a hit on the label goes to the panel's handler
  Tap(1, TouchAction::kDown, {10, 10});
  world.FindByName("panel")->SetActive(false);
  Tap(2, TouchAction::kDown, {10, 10});
  EXPECT_EQ(log, std::vector<std::string>{"down panel 1"});
}

TEST_F(RoutingTest, ButtonClicksOnlyWhenReleasedOverIt) {
  GameObject& o = Element("button", {0, 0}, {200, 100});
  o.AddComponent<Image>();
  auto& button = o.AddComponent<Button>();
  int clicks = 0, downs = 0, ups = 0;
  const engine::Subscription onClick = button.onClick.Subscribe([&] { ++clicks; });
  const engine::Subscription onPointerDown = button.pointerDown.Subscribe([&] { ++downs; });
  const engine::Subscription onPointerUp = button.pointerUp.Subscribe([&] { ++ups; });

  Tap(1, TouchAction::kDown, {50, 50});
  EXPECT_TRUE(button.pressed());
  Tap(1, TouchAction::kUp, {60, 40});
  EXPECT_EQ(clicks, 1);

  Tap(1, TouchAction::kDown, {50, 50});
  Tap(1, TouchAction::kMove, {500, 500});
  Tap(1, TouchAction::kUp, {500, 500});  // dragged off: up, but no click
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(button.pressed());

  Tap(2, TouchAction::kDown, {500, 500});
  Tap(2, TouchAction::kUp, {50, 50});  // pressed elsewhere, released over it
  EXPECT_EQ(clicks, 1);

  Tap(3, TouchAction::kDown, {50, 50});
  input.InjectApplicationPause(true);  // a cancelled touch never clicks
  world.Step(1.0f / 60);
  EXPECT_EQ(clicks, 1);
  input.InjectApplicationPause(false);

  o.AddComponent<CanvasGroup>().interactable = false;
  Tap(4, TouchAction::kDown, {50, 50});
  Tap(4, TouchAction::kUp, {50, 50});
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(downs, 3);
  EXPECT_EQ(ups, 3);
}

}  // namespace
}  // namespace delve::engine
