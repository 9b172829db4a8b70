/*
 * Turns raw 64-bit draws of one engine into ranges, directions and keys, so results depend on the
 * seed and on the order of calls.
 */
#include "engine/core/Random.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace delve::engine {

void Random::Seed(uint64_t seed) { engine_.seed(seed); }

uint32_t Random::NextU32() { return static_cast<uint32_t>(engine_() >> 32); }

int32_t Random::Range(int32_t min, int32_t max) {
  if (max <= min) return min;
  // Widened to 64 bits because the span can exceed int32_t. For a span of 10 the limit ends in
  // 610, and the six top draws, ending in 610 to 615, are redrawn.
  const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(max) - min);
  // Rejection sampling keeps every value equally likely.
  const uint64_t limit = UINT64_MAX - (UINT64_MAX % span);
  uint64_t draw = engine_();
  while (draw >= limit) draw = engine_();
  return static_cast<int32_t>(static_cast<int64_t>(min) + static_cast<int64_t>(draw % span));
}

float Random::Value() { return static_cast<float>(static_cast<double>(NextU32()) / 4294967295.0); }

float Random::Range(float min, float max) {
  if (max < min) std::swap(min, max);
  // Rounding may land a hair outside the range; the ends themselves are valid draws.
  return std::clamp(min + (max - min) * Value(), min, max);
}

Vec3 Random::OnUnitSphere() {
  // Bands of equal height on a sphere have equal area, so a uniform z gives uniform points.
  const float z = Range(-1.0f, 1.0f);
  const float angle = Range(0.0f, 6.2831855f);
  const float ring = std::sqrt(std::max(0.0f, 1.0f - z * z));
  return Vec3(ring * std::cos(angle), ring * std::sin(angle), z);
}

std::array<uint8_t, 16> Random::Key128() {
  std::array<uint8_t, 16> key{};
  for (int half = 0; half < 2; ++half) {
    uint64_t bits = engine_();
    // Lowest byte first by shifting, so the key does not depend on the machine's byte order.
    for (int i = 0; i < 8; ++i) key[half * 8 + i] = static_cast<uint8_t>(bits >> (8 * i));
  }
  return key;
}

std::string Random::Key128Hex() {
  std::string hex;
  char buffer[3];
  for (uint8_t byte : Key128()) {
    std::snprintf(buffer, sizeof(buffer), "%02x", byte);
    hex += buffer;
  }
  return hex;
}

}  // namespace delve::engine
