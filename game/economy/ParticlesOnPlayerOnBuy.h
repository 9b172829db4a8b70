#pragma once
// A burst on the player whenever any pad sells an upgrade.
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/particles/ParticleSystem.h"

namespace delve::game {

class ParticlesOnPlayerOnBuy : public engine::Component {
 public:
  // Replaced at start by the particle system on this object.
  engine::Ref<engine::ParticleSystem> ParticlesOnBuy;

  void PlayParticles();

  void Start() override;

 private:
  engine::SubscriptionSet hub_;
};

}  // namespace delve::game
