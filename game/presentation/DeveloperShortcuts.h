#pragma once
// Hidden developer buttons: win or fail the level at once, until monsters can fail it for real.
// Bound by name from a button's ButtonClickAction ("WinLevel", "FailLevel").
#include "engine/animation/AnimationEventReceiver.h"
#include "engine/core/Component.h"

namespace delve::game {

class DeveloperShortcuts : public engine::Component, public engine::IAnimationEventReceiver {
 public:
  void WinLevel();
  void FailLevel();
  bool OnAnimationEvent(std::string_view function, const engine::AnimationEventArgs& args) override;
};

}  // namespace delve::game
