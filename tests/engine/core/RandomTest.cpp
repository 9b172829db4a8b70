#include <set>

#include <gtest/gtest.h>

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
    differs = differs || x != c.Range(0, 1000);
  }
  EXPECT_TRUE(differs);
  EXPECT_EQ(Random(1).Key128Hex().size(), 32u);
  EXPECT_NE(Random(1).Key128Hex(), Random(2).Key128Hex());
}

}  // namespace
}  // namespace delve::engine
