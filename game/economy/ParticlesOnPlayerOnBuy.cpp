/*
 * Subscribes to the upgrade purchase event at start and replays this object's particle system on
 * each raise; without a particle system nothing happens.
 */
#include "game/economy/ParticlesOnPlayerOnBuy.h"

#include "engine/core/GameObject.h"
#include "game/core/GameAction.h"

namespace delve::game {

void ParticlesOnPlayerOnBuy::Start() {
  ParticlesOnBuy = GetComponent<engine::ParticleSystem>();
  hub_.Add(GameAction::UpgradeBought.Subscribe(this, &ParticlesOnPlayerOnBuy::PlayParticles));
}

void ParticlesOnPlayerOnBuy::PlayParticles() {
  if (engine::ParticleSystem* particles = ParticlesOnBuy.get()) particles->Play();
}

}  // namespace delve::game
