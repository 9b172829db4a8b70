/*
 * Turns a click on the object's Button into the PickaxeShouldReturn event for as long as the
 * component is enabled.
 */
#include "game/pickaxes/ButtonBackToHandInvoker.h"

#include "engine/core/GameObject.h"
#include "game/core/GameAction.h"

namespace delve::game {

void ButtonBackToHandInvoker::InvokeBackToHand() { GameAction::PickaxeShouldReturn.Raise(); }

void ButtonBackToHandInvoker::OnEnable() {
  button_ = GetComponent<engine::Button>();
  if (button_)
    click_ = button_->onClick.Subscribe(this, &ButtonBackToHandInvoker::InvokeBackToHand);
}

void ButtonBackToHandInvoker::OnDisable() {
  // Ends the subscription made in OnEnable, which makes a new one next time.
  click_.Reset();
  button_.Reset();
}

}  // namespace delve::game
