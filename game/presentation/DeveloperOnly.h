#pragma once
// Marks a developer shortcut: the object switches itself off unless the game was started with
// developer shortcuts on, so a player's screen has no hidden zones.
#include "engine/core/Component.h"

namespace delve::game {

class DeveloperOnly : public engine::Component {
 public:
  void Awake() override;
};

}  // namespace delve::game
