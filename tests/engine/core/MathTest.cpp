/*
 * Pins the conventions of the math helpers with hand-worked values: axis directions and Euler
 * order, steps that stop at their target, and float-to-integer conversion. Vectors are compared
 * per component within a tolerance, while the identity rotation and the integer results must match
 * exactly.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/math/MathUtil.h"
#include "engine/math/Rounding.h"

namespace delve::engine {
namespace {

void ExpectNear(Vec3 a, Vec3 b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

TEST(CoreMath, EulerAnglesAreDegreesAppliedZThenXThenY) {
  // Yaw 90 turns forward (+Z) to +X; pitch 90 turns it down.
  ExpectNear(Forward(EulerToQuat({0, 90, 0})), {1, 0, 0});
  ExpectNear(Forward(EulerToQuat({90, 0, 0})), {0, -1, 0});
  // Pitch is applied before yaw: forward ends up pointing down, not along +X.
  ExpectNear(Forward(EulerToQuat({90, 90, 0})), {0, -1, 0});
  // Roll is applied before pitch: after roll 90 the right axis is +Y, which pitch then tips to +Z.
  ExpectNear(Right(EulerToQuat({90, 0, 90})), {0, 0, 1});
  // The round trip returns equivalent angles within one positive turn, not the input itself: -90
  // comes back as 270 and 450 as 90.
  const struct {
    Vec3 in, out;
  } cases[] = {{{10, 20, 30}, {10, 20, 30}},
               {{0, -90, 0}, {0, 270, 0}},
               {{0, 450, 0}, {0, 90, 0}},
               {{-30, 0, 0}, {330, 0, 0}}};
  for (const auto& c : cases) ExpectNear(QuatToEuler(EulerToQuat(c.in)), c.out, 1e-2f);
}

TEST(CoreMath, LookRotationFacesForwardAndSurvivesDegenerateInput) {
  ExpectNear(Forward(LookRotation({1, 0, 1})), glm::normalize(Vec3(1, 0, 1)));
  EXPECT_NEAR(QuatToEuler(LookRotation({-1, 0, 0})).y, 270, 1e-3);
  const Quat zero = LookRotation({0, 0, 0});
  EXPECT_EQ(zero, kIdentityRotation);
  // Straight up has no horizontal heading. Only the forward axis is checked, so the roll is left
  // open.
  ExpectNear(Forward(LookRotation({0, 1, 0})), {0, 1, 0});
}

TEST(CoreMath, RotateTowardsAndMoveTowardsNeverOvershoot) {
  const Quat from = EulerToQuat({0, 0, 0});
  const Quat to = EulerToQuat({0, 90, 0});
  EXPECT_NEAR(QuatToEuler(RotateTowards(from, to, 30)).y, 30, 1e-3);
  EXPECT_NEAR(QuatToEuler(RotateTowards(from, to, 300)).y, 90, 1e-3);
  EXPECT_NEAR(QuatToEuler(Slerp(from, to, 2.0f)).y, 90, 1e-3);  // clamped
  EXPECT_NEAR(AngleBetween(from, to), 90, 1e-3);
  ExpectNear(MoveTowards(Vec3(0), Vec3(10, 0, 0), 3), {3, 0, 0});
  ExpectNear(MoveTowards(Vec3(0), Vec3(1, 0, 0), 3), {1, 0, 0});
  // v - 2(v·n)n with v·n = -1 adds 2 to z, turning -1 into 1 and leaving x alone.
  ExpectNear(Reflect({1, 0, -1}, {0, 0, 1}), {1, 0, 1});
}

TEST(CoreMath, RoundingHalvesToEvenTruncationTowardZeroSaturating) {
  // A plain C++ cast of NaN or an out-of-range float is undefined, so these inputs have fixed
  // answers here: 0 and the nearest limit.
  const struct {
    float in;
    int round, trunc;
  } cases[] = {{2.5f, 2, 2},
               {3.5f, 4, 3},
               {-2.5f, -2, -2},
               {-3.5f, -4, -3},
               {1.9f, 2, 1},
               {-0.5f, 0, 0},
               {0.49f, 0, 0},
               {7.5f, 8, 7},
               {1e20f, INT32_MAX, INT32_MAX},
               {-1e20f, INT32_MIN, INT32_MIN},
               {NAN, 0, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(RoundToInt(c.in), c.round) << c.in;
    EXPECT_EQ(TruncToInt(c.in), c.trunc) << c.in;
  }
  // The low 32 bits of 2^40 are all zero, so a wrapping conversion would give 0 instead of the
  // limit.
  EXPECT_EQ(SaturateToInt32(int64_t{1} << 40), INT32_MAX);
}

}  // namespace
}  // namespace delve::engine
