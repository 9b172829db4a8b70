/*
 * Tests that drive particle systems through a headless World in fixed frames and check how many
 * particles live, where they are and how they look. MakeSystem creates an object, lets the test
 * set fields and then awakens it, and Advance steps the world by whole frames. Expected counts
 * follow from rate or burst size times simulated time, so they depend on the frame length and on
 * particles outliving the test unless it shortens their lifetime. The last test needs no world and
 * checks the registered field names.
 */
#include <gtest/gtest.h>

#include <functional>

#include "engine/assets/ComponentRegistry.h"
#include "engine/core/World.h"
#include "engine/particles/ParticleRegistration.h"
#include "engine/particles/ParticleSystem.h"

namespace delve::engine {
namespace {

// A quarter is exact in binary, so summed frame times land exactly on ages and burst times such as
// 0.5 and 0.75.
constexpr float kFrame = 0.25f;

// A system built the way a template builds it: fields first, then awakened.
ParticleSystem& MakeSystem(World& world, const std::function<void(ParticleSystem&)>& setup,
                           GameObject* parent = nullptr) {
  GameObject& o = world.CreateObject("Effect", parent, true);
  ParticleSystem& s = o.AddComponent<ParticleSystem>();
  // Quiet defaults: nothing comes from the rate, and a 10 s lifetime outlasts the tests, so counts
  // only grow. setup runs afterwards and can override both.
  s.rateOverTime = 0.0f;
  s.startLifetime = {10, 10};
  setup(s);
  world.Awaken(o);
  return s;
}

void Advance(World& world, float seconds) {
  // Runs whole frames until the time is covered: 1.0 s takes 4 steps, 2.25 s takes 9. The small
  // margin stops a rounding error from adding a step.
  for (float t = 0; t < seconds - 1e-4f; t += kFrame) world.Step(kFrame);
}

// Each test gets a new world with the same seed, so random lifetimes and directions repeat from
// run to run.
class ParticleSystemTest : public ::testing::Test {
 protected:
  World world{WorldOptions{.seed = 7, .headless = true}};
};

TEST_F(ParticleSystemTest, BurstsFireOnceEachCycle) {
  struct Case {
    const char* name;
    bool looping;
    float frame;
    int expected;
  };
  // Bursts of 10 at 0 and 5 at 0.5 in a 1 s cycle, watched up to 2.5 s included.
  const Case cases[] = {
      {"one shot", false, kFrame, 15},
      {"looping", true, kFrame, 10 + 5 + 10 + 5 + 10 + 5},
      {"looping, one long frame", true, 2.5f, 10 + 5 + 10 + 5 + 10 + 5},
  };
  // Systems from earlier cases stay in the world and keep running; each check reads only its own
  // system's count.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ParticleSystem& s = MakeSystem(world, [&](ParticleSystem& p) {
      p.looping = c.looping;
      p.bursts = {{0.0f, 10}, {0.5f, 5}};
    });
    world.Step(c.frame);
    // The short-frame cases see the burst at 0 first, then run 9 more frames to reach 2.5 s. The
    // long-frame case is already there after one step, which must fire all six bursts.
    if (c.frame == kFrame) {
      EXPECT_EQ(s.particleCount(), 10);
      Advance(world, 2.25f);
    }
    EXPECT_EQ(s.particleCount(), c.expected);
    EXPECT_EQ(s.isEmitting(), c.looping);
    // The one-shot has stopped emitting, but its living particles still count as playing.
    EXPECT_TRUE(s.isPlaying());
  }
}

TEST_F(ParticleSystemTest, RateEmitsEvenlyAndMaxParticlesCaps) {
  ParticleSystem& s = MakeSystem(world, [](ParticleSystem& p) { p.rateOverTime = 10.0f; });
  Advance(world, 1.0f);
  // 10 per second is 2.5 a frame, so the fraction must carry over; dropping it would give 8 after
  // four frames.
  EXPECT_EQ(s.particleCount(), 10);
  s.maxParticles = 12;
  Advance(world, 1.0f);
  // Another second would bring 20, since the first ten are still alive; the cap holds it at 12.
  EXPECT_EQ(s.particleCount(), 12);
}

TEST_F(ParticleSystemTest, ParticlesDieAtTheEndOfTheirLifetime) {
  ParticleSystem& s = MakeSystem(world, [](ParticleSystem& p) {
    p.looping = false;
    p.bursts = {{0.0f, 20}};
    p.startLifetime = {0.5f, 1.0f};
  });
  Advance(world, kFrame);
  EXPECT_EQ(s.particleCount(), 20);
  for (const Particle& p : s.particles()) {
    EXPECT_GE(p.lifetime, 0.5f);
    EXPECT_LE(p.lifetime, 1.0f);
  }
  Advance(world, 0.75f);  // 0.75 s old
  // At this age only lifetimes between 0.5 and 0.75 have run out, so some of the 20 are gone and
  // some remain.
  EXPECT_LT(s.particleCount(), 20);
  EXPECT_GT(s.particleCount(), 0);
  EXPECT_TRUE(s.isPlaying());
  Advance(world, kFrame);
  EXPECT_EQ(s.particleCount(), 0);
  EXPECT_FALSE(s.isPlaying());
}

TEST_F(ParticleSystemTest, OneShotWithDestroyActionRemovesItsObject) {
  ParticleSystem& s = MakeSystem(world, [](ParticleSystem& p) {
    p.looping = false;
    p.bursts = {{0.0f, 3}};
    p.startLifetime = {0.5f, 0.5f};
    p.stopAction = ParticleStopAction::kDestroy;
  });
  // Taken while the object exists, because s must not be used once the stop action has destroyed
  // it. The Ref then tests false.
  Ref<GameObject> effect(&s.gameObject());
  Advance(world, 1.0f);
  EXPECT_FALSE(effect);
}

TEST_F(ParticleSystemTest, PlayStopAndClearActOnChildrenUnlessAsked) {
  ParticleSystem& parent = MakeSystem(world, [](ParticleSystem& p) { p.rateOverTime = 4.0f; });
  ParticleSystem& child = MakeSystem(
      world, [](ParticleSystem& p) { p.rateOverTime = 8.0f; }, &parent.gameObject());
  Advance(world, 1.0f);
  EXPECT_EQ(parent.particleCount(), 4);
  EXPECT_EQ(child.particleCount(), 8);

  parent.Clear(false);
  EXPECT_EQ(parent.particleCount(), 0);
  EXPECT_EQ(child.particleCount(), 8);
  parent.Clear();
  EXPECT_EQ(child.particleCount(), 0);

  // Both systems were emptied above, so no living particles can keep isPlaying true after the
  // stop.
  parent.Stop();
  EXPECT_FALSE(parent.isPlaying());
  EXPECT_FALSE(child.isPlaying());
  Advance(world, 1.0f);
  EXPECT_EQ(child.particleCount(), 0);

  parent.Play(false);
  Advance(world, 1.0f);
  EXPECT_EQ(parent.particleCount(), 4);
  EXPECT_EQ(child.particleCount(), 0);
  parent.Play();  // already playing: carries on; the child starts
  Advance(world, 0.5f);
  // The parent keeps its 4 and adds 4 x 0.5 = 2; a restart from empty would show 2. The child
  // starts from nothing: 8 x 0.5 = 4.
  EXPECT_EQ(parent.particleCount(), 6);
  EXPECT_EQ(child.particleCount(), 4);
}

TEST_F(ParticleSystemTest, PlayAfterAOneShotEndedBurstsAgain) {
  ParticleSystem& s = MakeSystem(world, [](ParticleSystem& p) {
    p.looping = false;
    p.playOnAwake = false;
    p.bursts = {{0.0f, 6}};
  });
  Advance(world, 1.0f);
  EXPECT_EQ(s.particleCount(), 0);
  s.Clear();
  s.Play();
  // Long enough for the one-shot's cycle to end, so the next Play has to start a new cycle for the
  // burst to fire again.
  Advance(world, 2.0f);
  EXPECT_EQ(s.particleCount(), 6);
  s.Clear();
  s.Play();
  Advance(world, kFrame);
  EXPECT_EQ(s.particleCount(), 6);
}

TEST_F(ParticleSystemTest, SameSeedSameParticles) {
  auto simulate = [](uint64_t seed) {
    World w{WorldOptions{.seed = seed, .headless = true}};
    ParticleSystem& s = MakeSystem(w, [](ParticleSystem& p) {
      p.bursts = {{0.0f, 30}};
      p.startSpeed = {1, 4};
      p.startSize = {0.1f, 0.3f};
      p.gravityModifier = 1.0f;
      p.shape.type = ParticleShapeType::kSphere;
    });
    Advance(w, 1.0f);
    std::vector<float> out;
    for (const Particle& p : s.particles()) {
      out.insert(out.end(), {p.position.x, p.position.y, p.position.z, p.size});
    }
    return out;
  };
  // Floats are compared exactly, so any difference in the order or number of random draws between
  // equal seeds fails here.
  EXPECT_EQ(simulate(3), simulate(3));
  EXPECT_NE(simulate(3), simulate(4));
}

TEST_F(ParticleSystemTest, ShapesAimTheirParticles) {
  struct Case {
    ParticleShapeType type;
    float minUp;  // least y of a unit direction
  };
  // The cone's bound is cos 25° = 0.906, less a little for rounding; the angle is the shape's
  // default, as the setup leaves it alone.
  const Case cases[] = {{ParticleShapeType::kCone, std::cos(glm::radians(25.0f)) - 1e-4f},
                        {ParticleShapeType::kHemisphere, 0.0f},
                        {ParticleShapeType::kSphere, -1.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    ParticleSystem& s = MakeSystem(world, [&](ParticleSystem& p) {
      p.shape.type = c.type;
      p.bursts = {{0.0f, 200}};
      p.looping = false;
    });
    world.Step(kFrame);
    float lowest = 1.0f;
    for (const Particle& p : s.particles()) lowest = std::min(lowest, glm::normalize(p.velocity).y);
    EXPECT_GE(lowest, c.minUp);
    // The sphere's bound of -1 holds for any unit vector, so this check is what shows that some
    // particles head downward.
    if (c.type == ParticleShapeType::kSphere) {
      EXPECT_LT(lowest, -0.5f);
    }
    world.Destroy(&s.gameObject());
  }
}

TEST_F(ParticleSystemTest, GravityWorldSpaceAndLifetimeCurves) {
  GameObject& mover = world.CreateObject("Mover");
  ParticleSystem& s = MakeSystem(
      world,
      [](ParticleSystem& p) {
        p.bursts = {{0.0f, 1}};
        p.startSpeed = {0, 0};
        // With no radius and no start speed, the particle is born exactly at the object and
        // gravity alone gives it velocity.
        p.shape.radius = 0.0f;
        p.startLifetime = {2, 2};
        p.startColor = {1, 0, 0, 1};
        p.gravityModifier = 1.0f;
        p.simulationSpace = ParticleSimulationSpace::kWorld;
        p.sizeOverLifetime = {1.0f, 0.0f};
        p.colorOverLifetime = {true, Color::White(), {1, 1, 1, 0}};
        p.looping = false;
      },
      &mover);
  mover.transform().SetPosition({5, 0, 0});
  world.Step(kFrame);  // born at (5, 0, 0)
  mover.transform().SetPosition({-5, 0, 0});
  Advance(world, 0.75f);  // 0.75 s old, of 2
  ASSERT_EQ(s.particleCount(), 1);
  const Particle& p = s.particles()[0];
  EXPECT_NEAR(p.velocity.y, -9.81f * 0.75f, 1e-4f);
  EXPECT_FLOAT_EQ(s.WorldPosition(p).x, 5.0f);  // world space: left behind
  // Age 0.75 of 2 is 0.375 of its life, so a curve from 1 to 0 stands at 0.625, applied to the
  // default start size of 0.2.
  EXPECT_FLOAT_EQ(s.CurrentSize(p), 0.2f * 0.625f);
  const Color c = s.CurrentColor(p);
  // The start colour is multiplied by the lifetime colour: red times white stays red, and alpha
  // has faded to 0.625.
  EXPECT_FLOAT_EQ(c.r, 1.0f);
  EXPECT_FLOAT_EQ(c.g, 0.0f);
  EXPECT_FLOAT_EQ(c.a, 0.625f);
  s.SetStartColor(Color::White());
  s.Emit(1);
  EXPECT_EQ(s.particles().back().color, Color::White());
}

TEST_F(ParticleSystemTest, DeactivatingClearsAndReactivatingPlaysOnAwake) {
  ParticleSystem& s = MakeSystem(world, [](ParticleSystem& p) { p.rateOverTime = 8.0f; });
  Advance(world, 0.5f);
  EXPECT_EQ(s.particleCount(), 4);
  s.gameObject().SetActive(false);
  EXPECT_EQ(s.particleCount(), 0);
  Advance(world, 0.5f);
  s.gameObject().SetActive(true);
  EXPECT_TRUE(s.isPlaying());
  Advance(world, 0.5f);
  // 4 and not 8: the old particles were dropped, and the half second spent inactive emitted
  // nothing.
  EXPECT_EQ(s.particleCount(), 4);
}

TEST(ParticleRegistrationTest, FieldsAreRegisteredByMemberName) {
  ComponentRegistry registry;
  RegisterParticleComponents(registry);
  const TypeInfo* ps = registry.FindComponent("ParticleSystem");
  ASSERT_NE(ps, nullptr);
  // Fields are looked up by string, so a renamed member or a changed registration shows up here
  // rather than at compile time.
  for (const char* f :
       {"duration", "looping", "playOnAwake", "startLifetime", "startSpeed", "startSize",
        "startColor", "gravityModifier", "rateOverTime", "bursts", "shape", "simulationSpace",
        "sizeOverLifetime", "colorOverLifetime", "maxParticles", "mesh", "stopAction"})
    EXPECT_NE(ps->FindField(f), nullptr) << f;
  const TypeInfo* trail = registry.FindComponent("TrailRenderer");
  ASSERT_NE(trail, nullptr);
  EXPECT_NE(trail->FindField("startColor"), nullptr);
}

}  // namespace
}  // namespace delve::engine
