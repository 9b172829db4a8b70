/*
 * Moves the player to this object's place once at start, then snaps the cameras, which must come
 * after the move.
 */
#include "game/levels/PlayerStartPoint.h"

#include "engine/camera/VirtualCamera.h"
#include "engine/core/World.h"
#include "engine/physics/CharacterController.h"

namespace delve::game {

void PlayerStartPoint::Start() {
  engine::GameObject* player = world().FindWithTag("Player");
  if (player == nullptr) return;
  engine::Vec3 start = transform().position();
  // Only x and z count: a marker at (3, 1.5, 7) puts the player at (3, 0, 7).
  start.y = 0.0f;
  auto* controller = player->GetComponent<engine::CharacterController>();
  const bool wasEnabled = controller != nullptr && controller->enabled();
  if (wasEnabled) controller->SetEnabled(false);
  player->transform().SetPosition(start);
  if (wasEnabled) controller->SetEnabled(true);
  for (engine::VirtualCamera* camera : world().FindObjectsOfType<engine::VirtualCamera>())
    camera->Snap();
}

}  // namespace delve::game
