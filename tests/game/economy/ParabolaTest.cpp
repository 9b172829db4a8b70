#include <gtest/gtest.h>

#include "game/economy/Parabola.h"
#include "game/economy/ParabolaThrow.h"
#include "tests/game/economy/EconomyFixture.h"

namespace delve::game {
namespace {

using engine::Vec2;
using engine::Vec3;
using testing_support::ExpectNear;
using testing_support::kFrame;

struct ArcCase {
  float t;
  Vec3 expected;
};

// S = (0, 0, 0), E = (4, 2, 0), h = 2: exact in float32, so compared exactly.
TEST(ParabolaArc, PointsAlongTheArcAndPastItsEnds) {
  const ArcCase cases[] = {
      {0.0f, {0, 0, 0}},    // start
      {0.25f, {1, 2, 0}},   // lift 1.5 over a chord height of 0.5
      {0.5f, {2, 3, 0}},    // the chord's midpoint raised by h
      {1.0f, {4, 2, 0}},    // end
      {1.5f, {4, -4, 0}},   // ends held, the lift keeps following the parabola
      {-0.5f, {0, -6, 0}},  // the same before the start
  };
  for (const ArcCase& c : cases) {
    SCOPED_TRACE(c.t);
    const Vec3 p = Parabola::ParabolaThrow(Vec3(0, 0, 0), Vec3(4, 2, 0), 2.0f, c.t);
    EXPECT_EQ(p, c.expected);
    const Vec2 q = Parabola::ParabolaThrow(Vec2(0, 0), Vec2(4, 2), 2.0f, c.t);
    EXPECT_EQ(q, Vec2(c.expected.x, c.expected.y));
  }
}

class ParabolaFlight : public testing_support::EconomyTest {
 protected:
  ParabolaThrow& MakeFlyer(engine::GameObject* parent = nullptr) {
    flyer = &world->CreateObject("Flyer", parent);
    return flyer->AddComponent<ParabolaThrow>();
  }
  engine::GameObject* flyer = nullptr;
};

// One-second flights stepped in eighths: the tween value is exactly k / 8 after k frames.
TEST_F(ParabolaFlight, FixedPointsFollowTheArcWithALinearEase) {
  MakeFlyer().Throw(Vec3(0, 0, 0), Vec3(4, 2, 0), 2.0f, 1.0f);
  Frames(2);
  EXPECT_EQ(flyer->transform().position(), Vec3(1, 2, 0));
  Frames(2);
  EXPECT_EQ(flyer->transform().position(), Vec3(2, 3, 0));
  Frames(4);
  EXPECT_EQ(flyer->transform().position(), Vec3(4, 2, 0));
  Frames(2);  // the flight is over: nothing moves it any more
  EXPECT_EQ(flyer->transform().position(), Vec3(4, 2, 0));
}

TEST_F(ParabolaFlight, ZeroHeightIsAStraightLineAtConstantSpeed) {
  MakeFlyer().Throw(Vec3(0, 1, 0), Vec3(8, 1, 4), 0.0f, 1.0f);
  for (int k = 1; k <= 8; ++k) {
    Frames(1);
    const float v = static_cast<float>(k) / 8.0f;
    EXPECT_EQ(flyer->transform().position(), Vec3(8 * v, 1, 4 * v)) << "frame " << k;
  }
}

TEST_F(ParabolaFlight, AMovingTargetIsFollowedToItsFinalPosition) {
  engine::GameObject& target = world->CreateObject("Target");
  target.transform().SetPosition({4, 0, 0});
  MakeFlyer().Throw(Vec3(0, 0, 0), Vec3(99, 99, 99), 2.0f, 1.0f, target.transform());
  for (int k = 1; k <= 8; ++k) {
    target.transform().SetPosition({4, 0, static_cast<float>(k)});  // sideways, each frame
    Frames(1);
    const float v = static_cast<float>(k) / 8.0f;
    EXPECT_EQ(flyer->transform().position(),
              Parabola::ParabolaThrow(Vec3(0, 0, 0), target.transform().position(), 2.0f, v));
  }
  EXPECT_EQ(flyer->transform().position(), Vec3(4, 0, 8));
}

TEST_F(ParabolaFlight, BothEndsAreReadAtEveryStep) {
  engine::GameObject& source = world->CreateObject("Source");
  engine::GameObject& target = world->CreateObject("Target");
  target.transform().SetPosition({0, 0, 4});
  MakeFlyer().Throw(Vec3(99, 0, 0), Vec3(99, 0, 0), 1.0f, 0.5f, target.transform(),
                    source.transform());
  Frames(2);
  EXPECT_EQ(flyer->transform().position(), Vec3(0, 1, 2));
  source.transform().SetPosition({2, 0, 0});
  target.transform().SetPosition({2, 0, 8});
  Frames(2);
  EXPECT_EQ(flyer->transform().position(), Vec3(2, 0, 8));
}

TEST_F(ParabolaFlight, LocalFlightsUseTheParentsCoordinates) {
  engine::GameObject& parent = world->CreateObject("Parent");
  parent.transform().SetPosition({10, 0, 0});
  MakeFlyer(&parent).ThrowLocal(Vec3(0, 0, 0), Vec3(4, 2, 0), 2.0f, 1.0f);
  Frames(4);
  EXPECT_EQ(flyer->transform().localPosition(), Vec3(2, 3, 0));
  ExpectNear(flyer->transform().position(), Vec3(12, 3, 0));
}

// A flight outlives neither its object nor (quietly) its ends.
TEST_F(ParabolaFlight, DestroyedObjectsEndOrFreezeTheFlightSafely) {
  engine::GameObject& target = world->CreateObject("Target");
  target.transform().SetPosition({4, 0, 0});
  MakeFlyer().Throw(Vec3(0, 0, 0), Vec3(0, 0, 0), 2.0f, 1.0f, target.transform());
  Frames(4);
  target.transform().SetPosition({4, 0, 2});
  world->Destroy(&target);  // read once more in the next frame, then gone
  Frames(5);
  EXPECT_EQ(flyer->transform().position(), Vec3(4, 0, 2));  // lands where the target last was

  MakeFlyer().Throw(Vec3(0, 0, 0), Vec3(4, 0, 0), 2.0f, 1.0f);
  const engine::Ref<engine::GameObject> second = flyer;
  Frames(2);
  world->Destroy(flyer);
  Frames(8);  // the tween must not touch the destroyed transform
  EXPECT_TRUE(second.IsMissing());
}

}  // namespace
}  // namespace delve::game
