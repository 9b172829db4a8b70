#pragma once

namespace delve::game {

struct MathScript {
  // Maps value from [from1, to1] onto [from2, to2], dividing before multiplying.
  static float Remap(float value, float from1, float to1, float from2, float to2) {
    return (value - from1) / (to1 - from1) * (to2 - from2) + from2;
  }
};

}  // namespace delve::game
