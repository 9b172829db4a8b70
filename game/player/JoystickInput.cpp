#include "game/player/JoystickInput.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "game/player/JoystickHubBridge.h"

namespace delve::game {

void JoystickInput::Awake() {
  inputListener = GetComponent<IInputListener>();
  GetJoystick();
}

void JoystickInput::Update() {
  if (!joystick) {
    GetJoystick();
    return;
  }
  if (inputListener) inputListener->SetInput(joystick->Direction());
}

void JoystickInput::GetJoystick() {
  if (joystick) return;
  joystick = world().FindObjectOfType<engine::Joystick>();
  // Pressing and releasing the stick are the game's two signals: make sure whatever stick the
  // UI provides announces them on the hub, once.
  if (engine::Joystick* found = joystick.get();
      found != nullptr && found->GetComponent<JoystickHubBridge>() == nullptr) {
    found->gameObject().AddComponent<JoystickHubBridge>();
  }
}

}  // namespace delve::game
