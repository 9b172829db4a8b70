#pragma once
#include "engine/core/World.h"

namespace delve::game {

// A short screen shake asked for by what happens in the mine: a block break kicks it a little, a
// blast a lot. Lives in core so the mine need not include presentation, whose camera shake
// answers it.
class ICameraShake {
 public:
  static constexpr float kBlockBreak = 0.08f;
  static constexpr float kBlast = 0.3f;

  // Shakes by `amplitude` world units.
  virtual void Shake(float amplitude) = 0;

  // Shakes the scene's camera, if it has a shake.
  static void Kick(engine::World& world, float amplitude) {
    if (ICameraShake* shake = world.FindObjectOfType<ICameraShake>()) shake->Shake(amplitude);
  }

 protected:
  ~ICameraShake() = default;
};

}  // namespace delve::game
