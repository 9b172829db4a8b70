/*
 * Turns pointer-down and pointer-up callbacks on a button into two hub events, ignoring the
 * pointer data itself.
 */
#include "game/player/ShootButtonController.h"

#include "game/core/GameAction.h"

namespace delve::game {

void ShootButtonController::OnPointerDown(const engine::PointerEventData& /*data*/) {
  GameAction::ShootingButtonPressed.Raise();
}

void ShootButtonController::OnPointerUp(const engine::PointerEventData& /*data*/) {
  GameAction::ShootingButtonReleased.Raise();
}

}  // namespace delve::game
