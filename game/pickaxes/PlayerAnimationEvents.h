#pragma once
#include <string_view>

#include "engine/animation/AnimationEventReceiver.h"
#include "engine/core/Component.h"

namespace delve::game {

// On the miner's animated model: the throw clip's release frame calls ThrowPickaxeEvent.
class PlayerAnimationEvents : public engine::Component, public engine::IAnimationEventReceiver {
 public:
  void ThrowPickaxeEvent();

  bool OnAnimationEvent(std::string_view function, const engine::AnimationEventArgs& args) override;
};

}  // namespace delve::game
