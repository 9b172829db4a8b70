/*
 * Checks the random source by its bounds, its repeatability and its spread. Each generator has a
 * fixed seed, so the statistical checks see the same draws on each run.
 */
#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <set>

#include "engine/core/Random.h"

namespace delve::engine {
namespace {

TEST(CoreRandom, IntegerDrawsIncludeLowerExcludeUpperFloatDrawsIncludeBoth) {
  Random random(42);
  std::set<int> seen;
  for (int i = 0; i < 2000; ++i) seen.insert(random.Range(3, 7));
  EXPECT_EQ(seen, (std::set<int>{3, 4, 5, 6}));
  EXPECT_EQ(random.Range(5, 5), 5);
  for (int i = 0; i < 2000; ++i) {
    const float f = random.Range(0.1f, 0.7f);
    ASSERT_GE(f, 0.1f);
    ASSERT_LE(f, 0.7f);
  }
}

TEST(CoreRandom, SameSeedSameSequence) {
  Random a(7), b(7), c(8);
  bool differs = false;
  for (int i = 0; i < 100; ++i) {
    const int x = a.Range(0, 1000);
    EXPECT_EQ(x, b.Range(0, 1000));
    // Once a difference is found, c is no longer drawn; one mismatch is enough to tell the seeds
    // apart.
    differs = differs || x != c.Range(0, 1000);
  }
  EXPECT_TRUE(differs);
  EXPECT_EQ(Random(1).Key128Hex().size(), 32u);
  EXPECT_NE(Random(1).Key128Hex(), Random(2).Key128Hex());
}

// Unit length, every octant reached, and a mean near the centre (a lopsided draw shows in it).
TEST(CoreRandom, OnUnitSphereIsUnitLengthAndSpreadsOverTheSphere) {
  Random random(3);
  std::set<int> octants;
  Vec3 sum(0.0f);
  for (int i = 0; i < 4000; ++i) {
    const Vec3 v = random.OnUnitSphere();
    ASSERT_NEAR(glm::length(v), 1.0f, 1e-5f);
    // Packs the three signs into a number from 0 to 7: (+, -, +) gives 1 | 0 | 4 = 5.
    octants.insert((v.x > 0) | (v.y > 0) << 1 | (v.z > 0) << 2);
    sum += v;
  }
  EXPECT_EQ(octants.size(), 8u);
  // The mean of 4000 independent unit vectors is typically about 1/sqrt(4000) = 0.016 long, so
  // 0.05 leaves room for chance.
  EXPECT_LT(glm::length(sum / 4000.0f), 0.05f);
}

}  // namespace
}  // namespace delve::engine
