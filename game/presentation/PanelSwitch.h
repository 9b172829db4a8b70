#pragma once
// Shows or hides its object from a button or an animation event ("Show", "Hide"), so a card such
// as a confirmation can be opened and dismissed from the template alone.
#include "engine/animation/AnimationEventReceiver.h"
#include "engine/core/Component.h"

namespace delve::game {

class PanelSwitch : public engine::Component, public engine::IAnimationEventReceiver {
 public:
  void Show();
  void Hide();
  bool OnAnimationEvent(std::string_view function, const engine::AnimationEventArgs& args) override;
};

}  // namespace delve::game
