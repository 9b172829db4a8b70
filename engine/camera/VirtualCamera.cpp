/*
 * Computes a camera's position and rotation in stages and writes them to the moved object.
 * UpdateCamera rebuilds state_ each time, while the damped position, the aim and the noise time
 * carry over between updates. Extensions edit state_ after each stage, so later stages see their
 * changes.
 */
#include "engine/camera/VirtualCamera.h"

#include <cmath>

#include "engine/camera/CameraSystem.h"
#include "engine/camera/VirtualCameraExtension.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace delve::engine {

namespace {
// ln(100): after `damping` seconds 1% of the gap remains.
constexpr float kLogNegligible = 4.60517f;
}  // namespace

// With 0.3 s damping, a 0.15 s step closes 90% of the gap and a second one 90% of the rest, the
// same 99% as a single 0.3 s step. Zero dt is tested first, so nothing moves then, even undamped.
float DampingFactor(float dampingSeconds, float dt) {
  if (dt <= 0.0f) return 0.0f;
  if (dampingSeconds <= 0.0f) return 1.0f;
  return 1.0f - std::exp(-kLogNegligible * dt / dampingSeconds);
}

void VirtualCamera::OnEnable() {
  world().Get<CameraSystem>().Add(*this);
  // The body position may be stale after a time disabled, so the camera must not glide from it.
  snap_ = true;
}

void VirtualCamera::OnDisable() {
  if (auto* system = world().Find<CameraSystem>()) system->Remove(*this);
}

void VirtualCamera::Snap() { snap_ = true; }

void VirtualCamera::OnTargetWarped(const GameObject& target, Vec3 delta) {
  // Moving the body by the same delta keeps the remaining gap, and so the damping, unchanged.
  if (follow.get() == &target) bodyPosition_ += delta;
}

void VirtualCamera::CallExtensions(CameraStage stage, float deltaTime) {
  for (VirtualCameraExtension* e : gameObject().GetComponents<VirtualCameraExtension>()) {
    if (e->enabled()) e->PostPipelineStageCallback(*this, stage, state_, deltaTime);
  }
}

void VirtualCamera::UpdateCamera(float deltaTime) {
  GameObject* out = camera ? camera.get() : &gameObject();
  const GameObject* target = follow.get();
  const GameObject* aimTarget = lookAt ? lookAt.get() : target;
  // Cleared before any extension runs, so a Snap() called during this update holds for the next
  // one.
  const bool snapping = snap_;
  snap_ = false;

  state_ = CameraState();
  // Body.
  if (target != nullptr) {
    const Vec3 desired = target->transform().position() + offset;
    if (snapping) {
      bodyPosition_ = desired;
    } else {
      for (int axis = 0; axis < 3; ++axis) {
        const float f = DampingFactor(damping[axis], deltaTime);
        bodyPosition_[axis] += (desired[axis] - bodyPosition_[axis]) * f;
      }
    }
  } else if (snapping) {
    // With nothing to follow, the camera starts from where the moved object already stands.
    bodyPosition_ = out->transform().position();
  }
  state_.rawPosition = bodyPosition_;
  if (aimTarget != nullptr) {
    state_.hasLookAt = true;
    state_.referenceLookAt = aimTarget->transform().position();
  }
  CallExtensions(CameraStage::kBody, deltaTime);

  // Aim.
  if (aimMode == CameraAimMode::kLookAtTarget && state_.hasLookAt) {
    const Quat wanted = LookRotation(state_.referenceLookAt - state_.rawPosition);
    aimOrientation_ =
        snapping ? wanted : Slerp(aimOrientation_, wanted, DampingFactor(aimDamping, deltaTime));
  } else {
    // Stored even in fixed mode, so a later switch to look-at turns from these angles.
    aimOrientation_ = EulerToQuat(fixedEulerAngles);
  }
  state_.rawOrientation = aimOrientation_;
  CallExtensions(CameraStage::kAim, deltaTime);

  // Noise: a few incommensurate sines give a shake that never repeats visibly.
  if (noiseAmplitude > 0.0f) {
    noiseTime_ += deltaTime * noiseFrequency;
    const float t = noiseTime_ * 6.2831853f;
    // Each sum of sines reaches at most 1.5, so dividing by that keeps every axis within
    // noiseAmplitude.
    state_.positionCorrection += noiseAmplitude *
                                 Vec3(std::sin(t * 1.0f) + 0.5f * std::sin(t * 2.3f),
                                      std::sin(t * 1.3f + 1.7f) + 0.5f * std::sin(t * 2.9f),
                                      std::sin(t * 0.7f + 0.4f) + 0.5f * std::sin(t * 3.1f)) /
                                 1.5f;
  }
  CallExtensions(CameraStage::kNoise, deltaTime);

  CallExtensions(CameraStage::kFinalize, deltaTime);
  out->transform().SetPositionAndRotation(state_.finalPosition(), state_.finalOrientation());
}

}  // namespace delve::engine
