/*
 * Hands over the whole owning object on waking, not just this component.
 */
#include "game/boot/GameController.h"

#include "engine/core/World.h"

namespace delve::game {

void GameController::Awake() { world().DontDestroyOnLoad(gameObject()); }

}  // namespace delve::game
