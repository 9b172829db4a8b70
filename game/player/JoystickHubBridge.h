#pragma once
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/math/MathUtil.h"
#include "engine/ui/Joystick.h"

namespace delve::game {

// Sits next to the on-screen Joystick and turns its press and release into the hub's
// JoystickPressed / JoystickReleased. The stick raises `released` before it zeroes its direction,
// so the hub's handlers still see the last direction, and get it as payload.
class JoystickHubBridge : public engine::Component {
 public:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void OnPressed();
  void OnReleased(engine::Vec2 direction);

  engine::Ref<engine::Joystick> joystick_;
  engine::SubscriptionSet hub_;
};

}  // namespace delve::game
