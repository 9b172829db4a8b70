/*
 * Passes the press and release of the stick on the same object to the hub while enabled.
 */
#include "game/player/JoystickHubBridge.h"

#include "engine/core/GameObject.h"
#include "game/core/GameAction.h"

namespace delve::game {

void JoystickHubBridge::OnEnable() {
  joystick_ = GetComponent<engine::Joystick>();
  if (engine::Joystick* stick = joystick_.get()) {
    hub_.Add(stick->pressed.Subscribe(this, &JoystickHubBridge::OnPressed));
    hub_.Add(stick->released.Subscribe(this, &JoystickHubBridge::OnReleased));
  }
}

void JoystickHubBridge::OnDisable() {
  // Dropping the subscriptions here lets the next OnEnable look the stick up afresh without each
  // signal being raised twice.
  hub_.Clear();
  joystick_.Reset();
}

void JoystickHubBridge::OnPressed() { GameAction::JoystickPressed.Raise(); }

void JoystickHubBridge::OnReleased(engine::Vec2 direction) {
  GameAction::JoystickReleased.Raise(direction);
}

}  // namespace delve::game
