#pragma once
// The win room's entrance: the player walking in wins the level, each time it walks in.
#include <cstdint>

#include "engine/core/Component.h"

namespace delve::game {

class WinRoomEntranceManager : public engine::Component {
 public:
  int32_t PlayerLayerMask = 0;

  void OnTriggerEnter(engine::Collider& other) override;
};

}  // namespace delve::game
