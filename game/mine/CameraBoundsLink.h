#pragma once
#include "engine/math/MathUtil.h"

namespace delve::engine {
class World;
}

namespace delve::game {

// Hands a level's camera bounds to the first active CameraXZMaxPosition of the scene (found by
// type, as the level does when it starts). False when the scene has none.
struct CameraBoundsLink {
  static bool SetXAndZ(engine::World& world, engine::Vec2 x, engine::Vec2 z);
};

}  // namespace delve::game
