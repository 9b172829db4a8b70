/*
 * Checks EaseValue against a table of known midpoints, at both ends of the range and beyond them.
 */
#include <gtest/gtest.h>

#include "engine/tween/Ease.h"

namespace delve::engine {
namespace {

struct EaseCase {
  Ease ease;
  float atHalf;
};

TEST(EaseTest, EndsAreFixedAndMidpointsMatchTheCurve) {
  // In and Out forms mirror each other: 0.5 squared is 0.25 for kInQuad, and 1 - 0.25 = 0.75 for
  // kOutQuad. Back and elastic curves leave the range 0 to 1, so the result must not be clamped.
  const EaseCase cases[] = {
      {Ease::kLinear, 0.5f},       {Ease::kInQuad, 0.25f},         {Ease::kOutQuad, 0.75f},
      {Ease::kInOutQuad, 0.5f},    {Ease::kInCubic, 0.125f},       {Ease::kOutCubic, 0.875f},
      {Ease::kInOutCubic, 0.5f},   {Ease::kInSine, 0.29289f},      {Ease::kOutSine, 0.70711f},
      {Ease::kInOutSine, 0.5f},    {Ease::kInBack, -0.08770f},     {Ease::kOutBack, 1.08770f},
      {Ease::kInOutBack, 0.5f},    {Ease::kInElastic, -0.015625f}, {Ease::kOutElastic, 1.015625f},
      {Ease::kInOutElastic, 0.5f}, {Ease::kInBounce, 0.23438f},    {Ease::kOutBounce, 0.76563f},
      {Ease::kInOutBounce, 0.5f},
  };
  for (const EaseCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.ease));
    EXPECT_NEAR(EaseValue(c.ease, 0.0f), 0.0f, 1e-6f);
    EXPECT_NEAR(EaseValue(c.ease, 1.0f), 1.0f, 1e-6f);
    // The table is rounded to five decimals, hence the wider tolerance.
    EXPECT_NEAR(EaseValue(c.ease, 0.5f), c.atHalf, 1e-4f);
  }
  // Equals the number of rows above, so a newly named curve needs a row as well.
  EXPECT_EQ(EaseNames().size(), 19u);
}

TEST(EaseTest, ProgressOutsideTheRangeIsClamped) {
  EXPECT_FLOAT_EQ(EaseValue(Ease::kOutQuad, -1.0f), 0.0f);
  // Unclamped, 1 - (1 - 2)^2 would give 0, not 1.
  EXPECT_FLOAT_EQ(EaseValue(Ease::kOutQuad, 2.0f), 1.0f);
}

}  // namespace
}  // namespace delve::engine
