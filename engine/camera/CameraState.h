#pragma once
#include "engine/math/MathUtil.h"

namespace delve::engine {

// The stages of a virtual camera's update, in order; extensions are called after each.
enum class CameraStage {
  kBody = 0,      // position
  kAim = 1,       // rotation
  kNoise = 2,     // shake on top
  kFinalize = 3,  // last word before the result is written
};

// What a virtual camera is computing this update. Extensions may change any of it.
struct CameraState {
  Vec3 rawPosition{0, 0, 0};
  Quat rawOrientation = kIdentityRotation;
  // Added on top of the raw values (noise, extensions that nudge without disturbing damping).
  Vec3 positionCorrection{0, 0, 0};
  Quat orientationCorrection = kIdentityRotation;
  bool hasLookAt = false;
  Vec3 referenceLookAt{0, 0, 0};

  Vec3 finalPosition() const { return rawPosition + positionCorrection; }
  Quat finalOrientation() const { return rawOrientation * orientationCorrection; }
};

}  // namespace delve::engine
