/*
 * Passes the component's rate to the world's shared frame policy once, on waking, so changing
 * fps_target afterwards has no effect by itself.
 */
#include "game/boot/FPSCapper.h"

#include "engine/core/World.h"
#include "engine/platform/FramePolicy.h"

namespace delve::game {

void FPSCapper::Awake() {
  auto& policy = world().Get<engine::FramePolicy>();
  policy.SetVSyncCount(0);
  policy.SetTargetFrameRate(fps_target);
}

}  // namespace delve::game
