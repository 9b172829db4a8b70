#pragma once
// Drives a camera object: follows `follow` at a world `offset` with per-axis damping, and either
// keeps `fixedEulerAngles` (the look-down view of the game) or looks at its target. The pipeline
// runs in CameraSystem's late frame, after every object has moved:
//   body (position) -> aim (rotation) -> noise -> finalize,
// each followed by every enabled VirtualCameraExtension on this object. The result is written to
// `camera` (the object with the render Camera), or to this object when unset.
//
// Damping is the time in seconds to close 99% of a gap, exponential and independent of the frame
// rate; 0 follows rigidly. The damped position is the body's own, before extensions: a clamp that
// holds the camera at an edge therefore adds no lag when the target comes back.
#include "engine/camera/CameraState.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace delve::engine {

class GameObject;

enum class CameraAimMode {
  kFixedRotation,  // fixedEulerAngles
  kLookAtTarget,   // turn towards lookAt (or follow)
};

class VirtualCamera : public Component {
 public:
  Ref<GameObject> follow;
  Ref<GameObject> lookAt;  // aim target; `follow` when unset
  Ref<GameObject> camera;  // object moved; this object when unset
  Vec3 offset{0, 9, -6};
  Vec3 damping{0.3f, 0.3f, 0.3f};
  CameraAimMode aimMode = CameraAimMode::kFixedRotation;
  Vec3 fixedEulerAngles{57, 0, 0};
  float aimDamping = 0.0f;  // seconds, as damping; look-at mode only
  // Noise: a smooth deterministic shake, in world units and per second; 0 amplitude for none.
  float noiseAmplitude = 0.0f;
  float noiseFrequency = 1.0f;

  // The next update places the camera on its target without damping.
  void Snap();
  // The target jumped by `delta` (a teleport): the camera jumps with it instead of gliding.
  void OnTargetWarped(const GameObject& target, Vec3 delta);

  // The state of the last update.
  const CameraState& state() const { return state_; }

  // One update; called by CameraSystem.
  void UpdateCamera(float deltaTime);

  void OnEnable() override;
  void OnDisable() override;

 private:
  void CallExtensions(CameraStage stage, float deltaTime);

  CameraState state_;
  Vec3 bodyPosition_{0, 0, 0};
  Quat aimOrientation_ = kIdentityRotation;
  bool snap_ = true;
  float noiseTime_ = 0.0f;
};

// Share of a gap closed in `dt` with a damping time (see VirtualCamera); 1 for no damping.
float DampingFactor(float dampingSeconds, float dt);

}  // namespace delve::engine
