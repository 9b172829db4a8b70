#pragma once
#include <cstdint>

#include "engine/math/MathUtil.h"

namespace delve::engine {

// The finger id the mouse plays as a touch.
inline constexpr int64_t kMouseFingerId = -1;

enum class TouchPhase { kBegan, kMoved, kStationary, kEnded, kCancelled };

// One finger on the screen, in pixels with the origin at the bottom-left, y up. An ended or
// cancelled touch is reported for exactly one frame, then it is gone.
struct Touch {
  int64_t fingerId = 0;
  Vec2 position{0, 0};
  Vec2 deltaPosition{0, 0};  // movement since the previous frame
  TouchPhase phase = TouchPhase::kBegan;
};

// What a platform event, an input script or a test does to a finger.
enum class TouchAction { kDown, kMove, kUp, kCancel };

const char* TouchPhaseName(TouchPhase phase);

}  // namespace delve::engine
