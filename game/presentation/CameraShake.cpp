/*
 * Adds a fading two-axis wobble to the camera's position correction. Shake sets a strength and a
 * countdown; the noise-stage callback runs the countdown down and writes the offset. An open menu
 * blocks both.
 */
#include "game/presentation/CameraShake.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace delve::game {

bool CameraShake::InMenu() const {
  for (const auto& menu : menus) {
    if (menu && menu->activeInHierarchy()) return true;
  }
  return false;
}

void CameraShake::OnEnable() {
  VirtualCameraExtension::OnEnable();
  Listen(world());
}

void CameraShake::OnDisable() {
  StopListening(world());
  VirtualCameraExtension::OnDisable();
}

void CameraShake::Shake(float amplitude) {
  if (InMenu()) return;
  // The running kick's strength counts as falling linearly: 0.4 with half its time left is 0.2, so
  // a new 0.3 replaces it and a 0.1 is dropped.
  const float now = left_ > 0.0f ? amplitude_ * left_ / duration : 0.0f;
  if (amplitude < now) return;
  amplitude_ = amplitude;
  left_ = duration;
}

void CameraShake::PostPipelineStageCallback(engine::VirtualCamera&, engine::CameraStage stage,
                                            engine::CameraState& state, float deltaTime) {
  if (stage != engine::CameraStage::kNoise || left_ <= 0.0f) return;
  if (InMenu()) {
    left_ = 0.0f;
    return;
  }
  left_ = std::max(0.0f, left_ - deltaTime);
  phase_ += deltaTime;
  // Fast wobble on two axes, fading to nothing: deterministic, so replays shake alike.
  const float fade = left_ / duration;
  // Squared, so at half time a quarter of the amplitude remains.
  const float a = amplitude_ * fade * fade;
  state.positionCorrection +=
      engine::Vec3(a * std::sin(phase_ * 61.0f), a * 0.6f * std::sin(phase_ * 47.0f + 1.3f), 0.0f);
}

}  // namespace delve::game
