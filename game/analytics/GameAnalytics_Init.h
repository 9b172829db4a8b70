#pragma once
#include "engine/core/Component.h"

namespace delve::game {

// Starts the progression collector's client (and with it a session) when the game starts.
class GameAnalytics_Init : public engine::Component {
 public:
  void Awake() override;
};

}  // namespace delve::game
