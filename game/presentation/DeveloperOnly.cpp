/*
 * Checks the world's developer option on waking and deactivates the object when it is off.
 */
#include "game/presentation/DeveloperOnly.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace delve::game {

void DeveloperOnly::Awake() {
  if (!world().options().developer) gameObject().SetActive(false);
}

}  // namespace delve::game
