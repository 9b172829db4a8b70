/*
 * Finds the scene's camera bounds component by its registered name and writes both ranges to it as
 * two-element JSON arrays.
 */
#include "game/levels/CameraBoundsLink.h"

#include "game/levels/RegisteredFields.h"

namespace delve::game {

bool CameraBoundsLink::SetXAndZ(engine::World& world, engine::Vec2 x, engine::Vec2 z) {
  engine::Component* bounds = RegisteredFields::FindInScene(world, "CameraXZMaxPosition");
  if (bounds == nullptr) return false;
  // Both writes run before their results are combined, so Z is tried even when X fails.
  const bool wroteX = RegisteredFields::Write(*bounds, "X_MinMax", nlohmann::json::array({x.x, x.y}));
  const bool wroteZ = RegisteredFields::Write(*bounds, "Z_MinMax", nlohmann::json::array({z.x, z.y}));
  return wroteX && wroteZ;
}

}  // namespace delve::game
