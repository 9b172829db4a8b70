#pragma once
#include <cstdint>

#include "engine/core/Component.h"

namespace delve::game {

// Switches vertical sync off and asks for `fps_target` frames per second.
class FPSCapper : public engine::Component {
 public:
  int32_t fps_target = 60;

  void Awake() override;
};

}  // namespace delve::game
