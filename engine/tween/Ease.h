#pragma once
#include <string>
#include <utility>
#include <vector>

namespace delve::engine {

// Easing curves of a tween. The default of every tween is kOutQuad: quick out of the start, soft
// into the end, which suits most UI and object motion in the game.
enum class Ease {
  kLinear,
  kInQuad,
  kOutQuad,
  kInOutQuad,
  kInCubic,
  kOutCubic,
  kInOutCubic,
  kInSine,
  kOutSine,
  kInOutSine,
  kInBack,
  kOutBack,
  kInOutBack,
  kInElastic,
  kOutElastic,
  kInOutElastic,
  kInBounce,
  kOutBounce,
  kInOutBounce,
};

inline constexpr Ease kDefaultEase = Ease::kOutQuad;

// Eased progress for t in [0, 1]; 0 and 1 map to 0 and 1, back and elastic overshoot in between.
float EaseValue(Ease ease, float t);

// Names for assets ("Linear", "OutQuad", ...), in enumeration order.
const std::vector<std::pair<std::string, int>>& EaseNames();

}  // namespace delve::engine
