#pragma once
#include <cstdint>

namespace delve::engine {

// Game time. Inside physics-step callbacks deltaTime equals fixedDeltaTime.
struct Time {
  float deltaTime = 0.0f;
  float fixedDeltaTime = 0.02f;
  double time = 0.0;       // game time at the start of this frame, seconds
  double fixedTime = 0.0;  // game time of the physics step being run
  int64_t frameCount = 0;
  bool inFixedStep = false;
};

}  // namespace delve::engine
