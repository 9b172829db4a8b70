#pragma once
#include "engine/core/World.h"
#include "engine/math/MathUtil.h"

namespace delve::game {

// What the mine and the win room ask of the camera: new horizontal bounds (X and Z, min and max).
// Lives in core so they need not include presentation, whose camera clamp answers it.
class ICameraBounds {
 public:
  virtual void SetXAndZ(engine::Vec2 x, engine::Vec2 z) = 0;

  // Hands the bounds to the first active one in the scene (found by type, as a level does when
  // it starts); false when the scene has none, and its camera stays as it is.
  static bool SetInScene(engine::World& world, engine::Vec2 x, engine::Vec2 z) {
    ICameraBounds* bounds = world.FindObjectOfType<ICameraBounds>();
    if (bounds == nullptr) return false;
    bounds->SetXAndZ(x, z);
    return true;
  }

 protected:
  ~ICameraBounds() = default;
};

}  // namespace delve::game
