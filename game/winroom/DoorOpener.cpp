#include "game/winroom/DoorOpener.h"

#include "engine/physics/Collider.h"
#include "game/core/Extensions.h"

namespace delve::game {

void DoorOpener::OnTriggerEnter(engine::Collider& other) {
  if (!Extensions::IsObjectIn(PlayerLayerMask, other.gameObject())) return;
  // A door without its tween is an asset fault: it just stays shut.
  engine::TweenAnimation* anim = doorAnim.get();
  if (anim == nullptr) return;
  anim->DORestart();
  anim->DOPlayForward();
}

void DoorOpener::OnTriggerExit(engine::Collider& other) {
  if (!Extensions::IsObjectIn(PlayerLayerMask, other.gameObject())) return;
  if (engine::TweenAnimation* anim = doorAnim.get()) anim->DOPlayBackwards();
}

}  // namespace delve::game
