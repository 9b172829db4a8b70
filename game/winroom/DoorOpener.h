#pragma once
// A door on the way through the mine: it opens while the player stands in its trigger volume and
// closes again when the player leaves. The movement is a tween set up on a TweenAnimation (kept
// after it completes, so it can be played back and restarted).
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/tween/TweenAnimation.h"

namespace delve::game {

class DoorOpener : public engine::Component {
 public:
  engine::Ref<engine::TweenAnimation> doorAnim;
  int32_t PlayerLayerMask = 0;

  void OnTriggerEnter(engine::Collider& other) override;
  void OnTriggerExit(engine::Collider& other) override;
};

}  // namespace delve::game
