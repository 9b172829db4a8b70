/*
 * Maps linear progress to eased progress. EaseValue clamps its input and picks a formula; the
 * elastic and bounce families are written once, as the "out" curve, and their "in" forms mirror it
 * as 1 - f(1 - t), while "in-out" joins two half-size copies at t = 0.5. EaseNames pairs each
 * curve's name with its enum value.
 */
#include "engine/tween/Ease.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace delve::engine {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kBack = 1.70158f;
// InBack dips to about -0.1 near t = 0.42. The in-out form halves its curve, so the larger
// constant is needed to keep a dip of about 0.1 there too.
constexpr float kBackInOut = kBack * 1.525f;

// Four parabolas that meet at 1, each bounce shallower than the last: the first reaches 1 at t =
// 1/2.75, and the next three have their low points at 0.75, 0.9375 and 0.984375.
float OutBounce(float t) {
  constexpr float n = 7.5625f;
  constexpr float d = 2.75f;
  if (t < 1.0f / d) return n * t * t;
  if (t < 2.0f / d) {
    t -= 1.5f / d;
    return n * t * t + 0.75f;
  }
  if (t < 2.5f / d) {
    t -= 2.25f / d;
    return n * t * t + 0.9375f;
  }
  t -= 2.625f / d;
  return n * t * t + 0.984375f;
}

float OutElastic(float t) {
  // The formula does not land exactly on the end: at t = 1 it gives about 1.0005, so the ends are
  // returned as exact values.
  if (t <= 0.0f || t >= 1.0f) return t <= 0.0f ? 0.0f : 1.0f;
  return std::pow(2.0f, -10.0f * t) * std::sin((t * 10.0f - 0.75f) * (2.0f * kPi / 3.0f)) + 1.0f;
}

}  // namespace

float EaseValue(Ease ease, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  switch (ease) {
    case Ease::kLinear:
      return t;
    case Ease::kInQuad:
      return t * t;
    case Ease::kOutQuad:
      return t * (2.0f - t);
    case Ease::kInOutQuad:
      return t < 0.5f ? 2.0f * t * t : 1.0f - 2.0f * (1.0f - t) * (1.0f - t);
    case Ease::kInCubic:
      return t * t * t;
    case Ease::kOutCubic: {
      const float u = 1.0f - t;
      return 1.0f - u * u * u;
    }
    case Ease::kInOutCubic: {
      if (t < 0.5f) return 4.0f * t * t * t;
      const float u = 1.0f - t;
      return 1.0f - 4.0f * u * u * u;
    }
    case Ease::kInSine:
      return 1.0f - std::cos(t * kPi * 0.5f);
    case Ease::kOutSine:
      return std::sin(t * kPi * 0.5f);
    case Ease::kInOutSine:
      return 0.5f * (1.0f - std::cos(t * kPi));
    case Ease::kInBack:
      return t * t * ((kBack + 1.0f) * t - kBack);
    case Ease::kOutBack: {
      const float u = t - 1.0f;
      return u * u * ((kBack + 1.0f) * u + kBack) + 1.0f;
    }
    case Ease::kInOutBack: {
      if (t < 0.5f) {
        const float u = 2.0f * t;
        return 0.5f * (u * u * ((kBackInOut + 1.0f) * u - kBackInOut));
      }
      const float u = 2.0f * t - 2.0f;
      return 0.5f * (u * u * ((kBackInOut + 1.0f) * u + kBackInOut) + 2.0f);
    }
    case Ease::kInElastic:
      return 1.0f - OutElastic(1.0f - t);
    case Ease::kOutElastic:
      return OutElastic(t);
    case Ease::kInOutElastic:
      return t < 0.5f ? 0.5f * (1.0f - OutElastic(1.0f - 2.0f * t))
                      : 0.5f * OutElastic(2.0f * t - 1.0f) + 0.5f;
    case Ease::kInBounce:
      return 1.0f - OutBounce(1.0f - t);
    case Ease::kOutBounce:
      return OutBounce(t);
    case Ease::kInOutBounce:
      return t < 0.5f ? 0.5f * (1.0f - OutBounce(1.0f - 2.0f * t))
                      : 0.5f * OutBounce(2.0f * t - 1.0f) + 0.5f;
  }
  // Reached only by a value outside the enumeration, such as one cast from an integer; it eases
  // linearly.
  return t;
}

const std::vector<std::pair<std::string, int>>& EaseNames() {
  // The numbers must equal the enumerators' values, so a curve added to or moved in Ease needs the
  // same change here.
  static const std::vector<std::pair<std::string, int>> names = {
      {"Linear", 0},     {"InQuad", 1},     {"OutQuad", 2},      {"InOutQuad", 3},
      {"InCubic", 4},    {"OutCubic", 5},   {"InOutCubic", 6},   {"InSine", 7},
      {"OutSine", 8},    {"InOutSine", 9},  {"InBack", 10},      {"OutBack", 11},
      {"InOutBack", 12}, {"InElastic", 13}, {"OutElastic", 14},  {"InOutElastic", 15},
      {"InBounce", 16},  {"OutBounce", 17}, {"InOutBounce", 18},
  };
  return names;
}

}  // namespace delve::engine
