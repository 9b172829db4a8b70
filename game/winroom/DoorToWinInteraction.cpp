/*
 * Sends trigger and solid contacts through one layer check, and raises DoFade when the object
 * touching the door is on PlayerLayerMask.
 */
#include "game/winroom/DoorToWinInteraction.h"

#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "game/core/Extensions.h"
#include "game/core/GameAction.h"

namespace delve::game {

void DoorToWinInteraction::OnTriggerEnter(engine::Collider& other) { Touched(other.gameObject()); }

void DoorToWinInteraction::OnCollisionEnter(const engine::Collision& collision) {
  // Touched takes a reference, so a collision without an object has to be dropped here.
  if (collision.gameObject != nullptr) Touched(*collision.gameObject);
}

void DoorToWinInteraction::Touched(const engine::GameObject& other) {
  if (!Extensions::IsObjectIn(PlayerLayerMask, other)) return;
  GameAction::DoFade.Raise();
}

}  // namespace delve::game
