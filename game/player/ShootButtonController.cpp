#include "game/player/ShootButtonController.h"

#include "game/core/GameAction.h"

namespace delve::game {

void ShootButtonController::OnPointerDown(const engine::PointerEventData& /*data*/) {
  if (GameAction::ShootingButtonPressed.HasSubscribers()) GameAction::ShootingButtonPressed.Raise();
}

void ShootButtonController::OnPointerUp(const engine::PointerEventData& /*data*/) {
  if (GameAction::ShootingButtonReleased.HasSubscribers())
    GameAction::ShootingButtonReleased.Raise();
}

}  // namespace delve::game
