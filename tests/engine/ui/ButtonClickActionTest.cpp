/*
 * Clicks a button whose action names a method on another object, and checks that the name arrives
 * at that object's event receiver. It then tries a name the receiver refuses and a target that has
 * been destroyed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/animation/AnimationEventReceiver.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/ButtonClickAction.h"

namespace delve::engine {
namespace {

class Receiver : public Component, public IAnimationEventReceiver {
 public:
  std::vector<std::string> calls;
  // Returning false marks the name as not handled, which is what makes Invoke report failure for
  // "Unknown" below.
  bool OnAnimationEvent(std::string_view function, const AnimationEventArgs&) override {
    if (function != "StartNextLevel") return false;
    calls.emplace_back(function);
    return true;
  }
};

TEST(UiButtonClickAction, AClickCallsTheNamedMethodOnTheTarget) {
  World world;
  GameObject& manager = world.CreateObject("LevelManager");
  Receiver& receiver = manager.AddComponent<Receiver>();
  GameObject& buttonObject = world.CreateObject("Next");
  Button& button = buttonObject.AddComponent<Button>();
  ButtonClickAction& action = buttonObject.AddComponent<ButtonClickAction>();
  action.target = &manager;
  action.method = "StartNextLevel";
  button.OnPointerClick({});
  EXPECT_EQ(receiver.calls, (std::vector<std::string>{"StartNextLevel"}));
  action.method = "Unknown";
  EXPECT_FALSE(action.Invoke());
  world.Destroy(&manager);
  // Destroy takes effect at the end of a frame, so one step must pass before the target is gone.
  world.Step(0.1f);
  EXPECT_FALSE(action.Invoke());  // a missing target is no crash
}

}  // namespace
}  // namespace delve::engine
