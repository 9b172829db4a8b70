/*
 * Turns the animation event named ThrowPickaxeEvent into the hub signal
 * PlayerAnimationThrowPickaxe; a different name returns false and raises nothing.
 */
#include "game/pickaxes/PlayerAnimationEvents.h"

#include "game/core/GameAction.h"

namespace delve::game {

void PlayerAnimationEvents::ThrowPickaxeEvent() { GameAction::PlayerAnimationThrowPickaxe.Raise(); }

bool PlayerAnimationEvents::OnAnimationEvent(std::string_view function,
                                             const engine::AnimationEventArgs& /*args*/) {
  if (function != "ThrowPickaxeEvent") return false;
  ThrowPickaxeEvent();
  return true;
}

}  // namespace delve::game
