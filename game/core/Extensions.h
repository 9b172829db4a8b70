#pragma once
#include <cstdint>

#include "engine/core/GameObject.h"

namespace delve::game {

struct Extensions {
  // True when the object's layer bit is set in the mask, tested as a signed 32-bit value:
  // an object on layer 31 is in no mask.
  static bool IsObjectIn(int32_t layerMask, const engine::GameObject& object) {
    const uint32_t bit = 1u << (static_cast<uint32_t>(object.layer()) % 32u);
    return static_cast<int32_t>(static_cast<uint32_t>(layerMask) & bit) > 0;
  }
};

}  // namespace delve::game
