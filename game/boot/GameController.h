#pragma once
#include "engine/core/Component.h"

namespace delve::game {

// Keeps its object, and everything on it, alive across scene loads.
class GameController : public engine::Component {
 public:
  void Awake() override;
};

}  // namespace delve::game
