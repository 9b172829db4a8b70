#pragma once
// Where the miner starts a level: when the level starts, the object tagged "Player" is placed
// here (its character controller off while the position is written, so it keeps the jump) and
// the cameras following it snap instead of gliding across the mine.
#include "engine/core/Component.h"

namespace delve::game {

class PlayerStartPoint : public engine::Component {
 public:
  void Start() override;
};

}  // namespace delve::game
