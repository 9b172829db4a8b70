#pragma once
// The door at the end of the mine: the player touching it (trigger or solid contact) starts the
// fade into the win room. Every touch asks again.
#include <cstdint>

#include "engine/core/Component.h"

namespace delve::game {

class DoorToWinInteraction : public engine::Component {
 public:
  int32_t PlayerLayerMask = 0;

  void OnTriggerEnter(engine::Collider& other) override;
  void OnCollisionEnter(const engine::Collision& collision) override;

 private:
  void Touched(const engine::GameObject& other);
};

}  // namespace delve::game
