/*
 * Turns two button names into the hub's win and fail events; what follows is up to whoever
 * listens. Another name returns false and raises nothing.
 */
#include "game/presentation/DeveloperShortcuts.h"

#include "game/core/GameAction.h"

namespace delve::game {

void DeveloperShortcuts::WinLevel() { GameAction::LevelWon.Raise(); }
void DeveloperShortcuts::FailLevel() { GameAction::LevelFailed.Raise(); }

bool DeveloperShortcuts::OnAnimationEvent(std::string_view function,
                                          const engine::AnimationEventArgs&) {
  if (function == "WinLevel") {
    WinLevel();
  } else if (function == "FailLevel") {
    FailLevel();
  } else {
    return false;
  }
  return true;
}

}  // namespace delve::game
