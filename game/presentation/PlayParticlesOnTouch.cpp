#include "game/presentation/PlayParticlesOnTouch.h"

#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "game/core/Extensions.h"

namespace delve::game {

void PlayParticlesOnTouch::OnTriggerEnter(engine::Collider& other) {
  if (!CheckOnContact) Burst(other.gameObject());
}

void PlayParticlesOnTouch::OnCollisionEnter(const engine::Collision& collision) {
  if (CheckOnContact && collision.gameObject != nullptr) Burst(*collision.gameObject);
}

void PlayParticlesOnTouch::Burst(const engine::GameObject& other) {
  engine::ParticleSystem* effect = particles.get();
  if (effect == nullptr || !Extensions::IsObjectIn(targetLM, other)) return;
  // Play does not restart an effect that is still emitting: stopped first, every touch bursts anew.
  effect->Stop(true);
  effect->Clear(true);
  effect->Play(true);
}

}  // namespace delve::game
