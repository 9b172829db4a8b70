#pragma once
#include <array>
#include <cstdint>
#include <random>
#include <string>

#include "engine/math/MathUtil.h"

namespace delve::engine {

// The one seeded generator of a world. Integer draws include the lower bound and exclude the upper;
// float draws include both. The draws are written out here, not taken from <random>'s
// distributions, so a seed gives the same game with any standard library.
class Random {
 public:
  explicit Random(uint64_t seed = 1) { Seed(seed); }
  void Seed(uint64_t seed);

  // [min, max); returns min when max <= min.
  int32_t Range(int32_t min, int32_t max);
  // [min, max], both ends included.
  float Range(float min, float max);
  // [0, 1].
  float Value();
  // A point drawn uniformly on the unit sphere: height z in [-1, 1], then the angle around Z.
  Vec3 OnUnitSphere();
  uint32_t NextU32();

  // A random 128-bit key, and the same as 32 lower-case hex digits.
  std::array<uint8_t, 16> Key128();
  std::string Key128Hex();

 private:
  std::mt19937_64 engine_;
};

}  // namespace delve::engine
