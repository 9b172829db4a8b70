#pragma once
#include "engine/core/Component.h"

namespace delve::game {

// Removes its object `Delay` seconds after it starts (short-lived effects such as a block's
// burst of rock chips).
class DestroyAfterDelay : public engine::Component {
 public:
  float Delay = 1.0f;
  void Start() override;
};

}  // namespace delve::game
