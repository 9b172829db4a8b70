#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/Joystick.h"
#include "game/player/IInputListener.h"

namespace delve::game {

// Feeds the on-screen stick's direction to the miner's input listener every frame. The stick may
// appear after the miner (the UI is built separately): until one is found it is searched for
// every frame and nothing is fed.
class JoystickInput : public engine::Component {
 public:
  engine::Ref<IInputListener> inputListener;
  engine::Ref<engine::Joystick> joystick;

  void Awake() override;
  void Update() override;

  void GetJoystick();
};

}  // namespace delve::game
