#pragma once
// Float-to-integer conversions used by game rules. Out-of-range and NaN inputs saturate instead of
// being undefined behaviour (NaN gives 0).
#include <cstdint>

namespace delve::engine {

// Nearest integer, exact halves to the even neighbour (2.5 -> 2, 3.5 -> 4).
int32_t RoundToInt(float value);
// Toward zero (1.9 -> 1, -0.5 -> 0).
int32_t TruncToInt(float value);
// Saturating int64 -> int32.
int32_t SaturateToInt32(int64_t value);

}  // namespace delve::engine
