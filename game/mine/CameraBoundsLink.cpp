/*
 * Looks the component up on each call and keeps no pointer, so nothing here can dangle when the
 * scene changes.
 */
#include "game/mine/CameraBoundsLink.h"

#include "engine/core/World.h"
#include "game/presentation/CameraXZMaxPosition.h"

namespace delve::game {

bool CameraBoundsLink::SetXAndZ(engine::World& world, engine::Vec2 x, engine::Vec2 z) {
  CameraXZMaxPosition* bounds = world.FindObjectOfType<CameraXZMaxPosition>();
  if (bounds == nullptr) return false;
  bounds->SetXAndZ(x, z);
  return true;
}

}  // namespace delve::game
