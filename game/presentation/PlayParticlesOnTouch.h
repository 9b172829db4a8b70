#pragma once
// Bursts a prop's particle effect (cleared first, child effects included) when an object on one
// of `targetLM`'s layers touches it: trigger volumes when `CheckOnContact` is false, physical
// contacts when it is true.
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/particles/ParticleSystem.h"

namespace delve::game {

class PlayParticlesOnTouch : public engine::Component {
 public:
  engine::Ref<engine::ParticleSystem> particles;
  int32_t targetLM = 0;
  bool CheckOnContact = false;

  void OnTriggerEnter(engine::Collider& other) override;
  void OnCollisionEnter(const engine::Collision& collision) override;

 private:
  void Burst(const engine::GameObject& other);
};

}  // namespace delve::game
