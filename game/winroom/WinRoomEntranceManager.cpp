/*
 * Raises LevelWon when an object that passes the PlayerLayerMask test enters the trigger; other
 * colliders are ignored.
 */
#include "game/winroom/WinRoomEntranceManager.h"

#include "engine/physics/Collider.h"
#include "game/core/Extensions.h"
#include "game/core/GameAction.h"

namespace delve::game {

void WinRoomEntranceManager::OnTriggerEnter(engine::Collider& other) {
  if (!Extensions::IsObjectIn(PlayerLayerMask, other.gameObject())) return;
  GameAction::LevelWon.Raise();
}

}  // namespace delve::game
