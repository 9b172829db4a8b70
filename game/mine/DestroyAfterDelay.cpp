/*
 * One call in Start schedules the removal; nothing here counts time.
 */
#include "game/mine/DestroyAfterDelay.h"

#include "engine/core/World.h"

namespace delve::game {

void DestroyAfterDelay::Start() { world().Destroy(&gameObject(), Delay); }

}  // namespace delve::game
