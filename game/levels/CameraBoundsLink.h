#pragma once
#include "engine/math/MathUtil.h"

namespace delve::engine {
class World;
}

namespace delve::game {

// Hands a level's camera bounds to the first active CameraXZMaxPosition of the scene (its
// SetXAndZ replaces X_MinMax and Z_MinMax). The camera bounds live in game/presentation, which
// this library does not link: the call goes through the component's registered fields. False
// when the scene has no such component.
struct CameraBoundsLink {
  static bool SetXAndZ(engine::World& world, engine::Vec2 x, engine::Vec2 z);
};

}  // namespace delve::game
