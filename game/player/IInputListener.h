#pragma once
#include "engine/math/MathUtil.h"

namespace delve::game {

// Receives the stick direction every frame (x right, y up, length at most 1).
class IInputListener {
 public:
  virtual ~IInputListener() = default;
  virtual void SetInput(engine::Vec2 input) = 0;
};

}  // namespace delve::game
