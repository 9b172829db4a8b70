/*
 * Turns floats and 64-bit integers into int32_t without undefined behaviour. The float routes
 * widen to double, which holds both int32 limits exactly, settle the whole number first and then
 * share one saturating cast.
 */
#include "engine/math/Rounding.h"

#include <cmath>
#include <limits>

namespace delve::engine {
namespace {

int32_t SaturateDouble(double value) {
  if (std::isnan(value)) return 0;
  if (value >= static_cast<double>(std::numeric_limits<int32_t>::max()))
    return std::numeric_limits<int32_t>::max();
  if (value <= static_cast<double>(std::numeric_limits<int32_t>::min()))
    return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

}  // namespace

int32_t RoundToInt(float value) {
  const double v = value;
  double nearest = std::floor(v + 0.5);
  // floor(v + 0.5) sends halves up, so an odd result steps back: 2.5 gives 3, then 2.
  if (nearest - v == 0.5 && std::fmod(nearest, 2.0) != 0.0) nearest -= 1.0;
  return SaturateDouble(nearest);
}

int32_t TruncToInt(float value) { return SaturateDouble(std::trunc(static_cast<double>(value))); }

int32_t SaturateToInt32(int64_t value) {
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

}  // namespace delve::engine
