#pragma once
// Where a thrown pickaxe starts. The hand swings out past the miner's capsule, so a miner standing
// against a wall holds the pickaxe inside it: released there, the first contact would come from
// inside the wall (a bounce in a meaningless direction) and the wall, already touched, would not
// stop the flight. The release point is moved back toward the miner until the pickaxe is clear.
#include <cstdint>

#include "engine/math/MathUtil.h"

namespace delve::engine {
class Collider;
class World;
}  // namespace delve::engine

namespace delve::game {

// The point between `body` (inside the miner, clear of walls) and `hand` nearest to `hand` where
// `collider`'s shape at that spot overlaps no solid collider on `layerMask`.
engine::Vec3 ClearReleasePoint(engine::World& world, const engine::Collider& collider,
                               engine::Vec3 body, engine::Vec3 hand, int32_t layerMask);

}  // namespace delve::game
