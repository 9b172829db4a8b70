/*
 * Maps animation event names to the steps of moving the player to the win room, so the clip
 * decides when each happens.
 */
#include "game/winroom/FadingAnimationEvents.h"

#include "engine/core/World.h"
#include "game/core/GameAction.h"
#include "game/core/ICameraBounds.h"

namespace delve::game {

bool FadingAnimationEvents::OnAnimationEvent(std::string_view function,
                                             const engine::AnimationEventArgs& /*args*/) {
  if (function == "InvokeTeleport") {
    InvokeTeleport();
    return true;
  }
  if (function == "InvokeCameraChange") {
    InvokeCameraChange();
    return true;
  }
  // False tells the caller that the name is not handled here.
  return false;
}

// Includes the camera change, so a clip that fires InvokeTeleport needs no separate
// InvokeCameraChange.
void FadingAnimationEvents::InvokeTeleport() {
  GameAction::TelportPlayerWhenFaded.Raise(WinRoomPositionOfPlayer);
  GameAction::DisablePickaxeThrowing.Raise();
  InvokeCameraChange();
}

void FadingAnimationEvents::InvokeCameraChange() {
  // A scene without the clamp keeps its camera as it is.
  ICameraBounds::SetInScene(world(), Camera_X_MinMax, Camera_Z_MinMax);
}

}  // namespace delve::game
